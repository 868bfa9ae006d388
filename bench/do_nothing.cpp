// The floor of a whole-process figure: a program that starts and ends at once.
int main() { return 0; }
