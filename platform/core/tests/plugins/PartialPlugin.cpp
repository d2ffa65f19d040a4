// Exports a single C entry point, PluginOnly, and no PluginAnswer.
extern "C" __attribute__((visibility("default"))) int PluginOnly() { return 1; }
