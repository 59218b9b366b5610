/*
 * Hands the arguments to celdor::run, which ends the process itself.
 */
#include "lib/startup/run.hpp"

int main(int argc, char** argv) { celdor::run(argc, argv); }
