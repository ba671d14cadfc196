#!/usr/bin/env bash
# Points include lines at the files that moved down into src/shared/, for code written against the
# old places (a branch merged after the move). Safe to run again: it only rewrites the old paths.
# Usage: scripts/fix_moved_includes.sh [DIR ...]   (default: src tests bench apps fuzz python)
set -euo pipefail
cd "$(dirname "$0")/.."
moved=(
  effects/occlusion_image_effect.hpp effects/occlusion_image_effect_factory.hpp
  effects/color_ramp_generator.hpp effects/toggle_occlusions.hpp
  effects/background_to_depth_map_effect_controller.hpp
  meshes/shadow_receiver_mesh.hpp meshes/depth_mesh_grid.hpp meshes/grid_triangulation.hpp
  meshes/vimbra_plane_util.hpp ui/button_interaction.hpp interaction/laser_beam_state.hpp
)
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(src tests bench apps fuzz python)
existing=()
for d in "${dirs[@]}"; do [ -e "$d" ] && existing+=("$d"); done
for old in "${moved[@]}"; do
  new="shared/$(basename "$old")"
  grep -rlF --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.c' \
    "#include \"$old\"" "${existing[@]}" 2>/dev/null | while read -r f; do
    [ -n "$f" ] || continue
    sed -i "s|#include \"$old\"|#include \"$new\"|" "$f"
    echo "$f: $old -> $new"
  done || true  # grep finds nothing in most branches: not an error
done
