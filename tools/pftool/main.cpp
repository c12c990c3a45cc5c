#include <cstdio>
int main() { std::puts("pftool"); }
