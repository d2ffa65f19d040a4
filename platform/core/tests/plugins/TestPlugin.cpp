// Loaded by the module tests: one exported entry point, one hidden function.
extern "C" __attribute__((visibility("default"))) int PluginAnswer() { return 42; }
extern "C" int PluginHidden() { return 7; }
