/*
 * Hands the command line to run_app and exits with its result.
 */
#include "app/app.h"

int main(int argc, char** argv) { return KestrelQuiverfall::run_app(argc, argv); }
