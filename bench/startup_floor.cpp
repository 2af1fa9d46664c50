// The floor of `velmo`'s start-up: a program that loads the same shared objects and does nothing else, so that
// bench_startup can tell the app's own cost from the loader's. It is linked against what `velmo` links, every
// shared library kept (bench/CMakeLists.txt), so the dynamic loader maps, relocates and initialises each library
// `velmo` starts with; bench_startup compares the two lists of loaded objects before it times either. (`velmo` opens
// nothing else at a launch: the movie module is opened at the first movie.)
int main() { return 0; }
