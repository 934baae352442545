// Entry: parses the command line and runs the system.
//   taminel [--screen WxH] [--headless] [--script FILE|-] [MESHFILE]
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "shell/app.h"

int main(int argc, char** argv) {
#if defined(TAMINEL_BUILD_AVX2)
  const char* programName = "taminel-avx2";
  if (!__builtin_cpu_supports("avx2")) {
    std::fprintf(stderr, "%s: this processor has no AVX2; run taminel or taminel-sse3 instead\n", programName);
    return 1;
  }
#elif defined(TAMINEL_BUILD_SSE3)
  const char* programName = "taminel-sse3";
#else
  const char* programName = "taminel";
#endif
  CLI::App app{"Taminel: real-time software renderer and triangle-mesh repair workbench", programName};
  std::string screen, script, meshFile;
  bool headless = false;
  app.add_option("--screen", screen, "Desktop size WxH (default: the display's; headless 1366x768)");
  app.add_flag("--headless", headless, "Run without a window; input comes from the script");
  app.add_option("--script", script, "Script of commands to run (- = standard input)");
  app.add_option("MESHFILE", meshFile, "Mesh file (.3ds or .asc) that answers the start-up dialog");
  app.set_version_flag("--version", std::string(programName) + " " + TAMINEL_VERSION);
  CLI11_PARSE(app, argc, argv);

  StartupOptions options;
  options.platform.headless = headless;
  if (!screen.empty()) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(screen.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 480 ||
        h < 240 || w > 16384 || h > 16384) {
      std::fprintf(stderr, "%s: --screen wants WxH, at least 480x240 (got '%s')\n", programName, screen.c_str());
      return 2;
    }
    options.platform.screenWidth = w;
    options.platform.screenHeight = h;
  }
  if (!meshFile.empty()) options.meshFile = meshFile.c_str();
  if (!script.empty()) options.scriptFile = script.c_str();
  return runApplication(options);
}
