# Bullet's package gives variables only. One imported target carries them, so that the targets
# linking Bullet (and the CMake package installed with Kelvaron) name Bullet::Bullet, found again
# on the machine that uses it, instead of the paths found on the machine that built Kelvaron.
if(NOT TARGET Bullet::Bullet)
  find_package(Bullet REQUIRED)
  add_library(Bullet::Bullet INTERFACE IMPORTED)
  target_include_directories(Bullet::Bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(Bullet::Bullet INTERFACE ${BULLET_LIBRARIES})
endif()
