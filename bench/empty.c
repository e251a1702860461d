/* A C program that does nothing: the start-up benchmark's unit. */
int main(void) { return 0; }
