// Korvel: a UCI chess engine. Start-up in its fixed order, then the command loop.
int main() { return 0; }
