#ifndef PROGRAM_H
#define PROGRAM_H

// Opens the game's window and runs it until the player leaves.
int runProgram(int argc, char *argv[]);

#endif
