// Entry: parses the command line and runs the system.
//   taminel [--screen WxH] [--headless --script FILE|-] [--progress] [MESHFILE]
// Exit codes: 0 done (or the start-up dialog cancelled), 1 the start-up mesh
// or the window could not be had, 2 a usage error or a malformed script.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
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
  bool headless = false, progress = false;
  app.add_option("--screen", screen, "Desktop size WxH (default: the display's; headless 1366x768)");
  app.add_flag("--headless", headless, "Run without a window; input comes from the script");
  app.add_option("--script", script, "Script of commands to run (- = standard input)");
  app.add_flag("--progress", progress,
               "Print the progress of long work ('progress TEXT NN%') and each result line ('result TEXT') on "
               "standard error");
  app.add_option("MESHFILE", meshFile,
                 "Mesh file (STL, OBJ, PLY, OFF, 3DS or ASC) that answers the start-up dialog");
  app.set_version_flag("--version", std::string(programName) + " " + TAMINEL_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with 0.
    return app.exit(error) == 0 ? 0 : 2;
  }
  if (headless && script.empty()) {
    std::fprintf(stderr, "%s: --headless needs --script FILE (or - for standard input)\n", programName);
    return 2;
  }
  // Without a display SDL would fall back to a window nobody sees.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !(driver && *driver)) {
    std::fprintf(stderr, "%s: no display to open a window on (DISPLAY is not set); use --headless --script FILE\n",
                 programName);
    return 1;
  }

  StartupOptions options;
  options.programName = programName;
  options.platform.headless = headless;
  options.progressReports = progress;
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
