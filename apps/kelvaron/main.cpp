#include <cstdio>

int main() {
  std::puts("kelvaron " KELVARON_VERSION);
  return 0;
}
