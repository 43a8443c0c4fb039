/*
 * Hands the whole program, arguments included, to runPanoral and returns its exit code.
 */
#include "front_editor/ui/PanoralApplication.h"

int main(int argc, char **argv) { return runPanoral(argc, argv); }
