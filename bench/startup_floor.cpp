// The floor of `velmo`'s start-up: a program that loads the same shared libraries and does nothing else, so
// that bench_startup can tell the app's own cost from the loader's.
int main() { return 0; }
