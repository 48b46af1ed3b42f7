/* Preloaded into the sanitized runs: dlclose leaves every module loaded. Mesa unloads its
 * drivers at exit, and LeakSanitizer, which reports after that, could then name no library for
 * the memory they still held ("<unknown module>"), so no suppression could match it. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
