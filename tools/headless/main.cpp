// Runs the acquisition engine without windows.
#include <cstdio>

int main() {
  std::puts("VELMORANTIX engine without windows.");
  return 0;
}
