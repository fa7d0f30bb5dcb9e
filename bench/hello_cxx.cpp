// The start-up benchmark's peer: the same program in C++ with libstdc++ alone.
#include <iostream>

int main() {
  std::cout << "hello world\n";
  return 0;
}
