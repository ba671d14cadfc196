#!/usr/bin/env python3
"""Re-encodes a binary little-endian PLY triangle mesh compactly, for shipping as an asset.

Keeps vertex positions (as 32-bit floats) and 8-bit RGB colours when present, and triangles
(uchar count + uint32 indices); drops everything else (normals are recomputed on load). Positions
keep the input's frame: a world file says which frame its mesh is in.

    scripts/compact_ply.py IN.ply OUT.ply
"""
import struct
import sys

TYPES = {
    "char": "b", "int8": "b", "uchar": "B", "uint8": "B", "short": "h", "int16": "h",
    "ushort": "H", "uint16": "H", "int": "i", "int32": "i", "uint": "I", "uint32": "I",
    "float": "f", "float32": "f", "double": "d", "float64": "d",
}


def read_header(data):
    end = data.index(b"end_header\n") + len(b"end_header\n")
    lines = data[:end].decode("ascii").splitlines()
    if lines[0] != "ply" or "format binary_little_endian 1.0" not in lines[1]:
        sys.exit("compact_ply: expected a binary little-endian PLY file")
    elements = []
    for line in lines[2:]:
        words = line.split()
        if words[0] == "element":
            elements.append({"name": words[1], "count": int(words[2]), "props": []})
        elif words[0] == "property":
            if words[1] == "list":
                elements[-1]["props"].append((words[4], ("list", TYPES[words[2]], TYPES[words[3]])))
            else:
                elements[-1]["props"].append((words[2], TYPES[words[1]]))
    return elements, end


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = open(sys.argv[1], "rb").read()
    elements, offset = read_header(data)
    vertices, faces, colours = [], [], False
    for element in elements:
        names = [p[0] for p in element["props"]]
        if element["name"] == "vertex":
            colours = all(c in names for c in ("red", "green", "blue"))
            fmt = "<" + "".join(p[1] for p in element["props"])
            size = struct.calcsize(fmt)
            for i in range(element["count"]):
                v = dict(zip(names, struct.unpack_from(fmt, data, offset)))
                offset += size
                vertices.append((v["x"], v["y"], v["z"]) +
                                ((v["red"], v["green"], v["blue"]) if colours else ()))
        elif element["name"] == "face" and len(element["props"]) == 1:
            _, (_, count_type, index_type) = element["props"][0]
            for i in range(element["count"]):
                (n,) = struct.unpack_from("<" + count_type, data, offset)
                offset += struct.calcsize(count_type)
                idx = struct.unpack_from("<%d%s" % (n, index_type), data, offset)
                offset += n * struct.calcsize(index_type)
                for k in range(1, n - 1):  # fans for polygons
                    faces.append((idx[0], idx[k], idx[k + 1]))
        else:
            sys.exit("compact_ply: unsupported element " + element["name"])
    header = ["ply", "format binary_little_endian 1.0", "comment re-encoded by compact_ply.py",
              "element vertex %d" % len(vertices),
              "property float x", "property float y", "property float z"]
    if colours:
        header += ["property uchar red", "property uchar green", "property uchar blue"]
    header += ["element face %d" % len(faces), "property list uchar uint vertex_indices",
               "end_header"]
    out = bytearray(("\n".join(header) + "\n").encode("ascii"))
    vfmt = "<3f3B" if colours else "<3f"
    for v in vertices:
        out += struct.pack(vfmt, *v)
    for f in faces:
        out += struct.pack("<B3I", 3, *f)
    open(sys.argv[2], "wb").write(out)
    print("compact_ply: %d vertices, %d triangles, %d bytes" % (len(vertices), len(faces), len(out)))


if __name__ == "__main__":
    main()
