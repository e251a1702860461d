/* A program that only carries hidtally's resources, built for another
   version: the tests read its version information and never run it. */
int main(void) { return 0; }
