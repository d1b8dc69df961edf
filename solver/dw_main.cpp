// Placeholder entry point until the solver front end lands.
int main() { return 0; }
