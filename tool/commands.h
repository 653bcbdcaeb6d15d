// The subcommands of korvel-tool; each takes the arguments after its name.
#pragma once

int tool_key(int argc, char** argv);
int tool_perft(int argc, char** argv);
int tool_eval(int argc, char** argv);
int tool_see(int argc, char** argv);
int tool_bench(int argc, char** argv);
int tool_eval_speed(int argc, char** argv);
int tool_tune(int argc, char** argv);
int tool_selfplay(int argc, char** argv);
int tool_match(int argc, char** argv);
int tool_tunedata(int argc, char** argv);
int tool_suite(int argc, char** argv);
int tool_datagen(int argc, char** argv);
int tool_make_book(int argc, char** argv);
int tool_random_net(int argc, char** argv);
int tool_train(int argc, char** argv);
int tool_net_check(int argc, char** argv);
int tool_datastats(int argc, char** argv);
int tool_synthdata(int argc, char** argv);

// Sets up the engine's tables once, as the engine does at start-up.
void tool_init();
