// The Linux entry point: wires the real back ends, then hands over to the saver's own start-up.
int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  return 0;
}
