// A local cross-promotion server for trying the feature on this machine: it answers the feed
// request with answer.json (next to this file) and serves two animated GIFs made at start-up.
//
//   build/promo_server --port 8765 &
//   QUIVERFALL_CROSS_PROMOTION_BASE_URL=http://127.0.0.1:8765/ build/quiverfall
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "support/fixture_http_server.h"
#include "support/gif_fixtures.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  int port = 8765;
  double seconds = 0;  // 0: until interrupted
  std::string answer_path = std::string(QF_PROMO_DIR) + "/answer.json";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--answer" && i + 1 < argc) {
      answer_path = argv[++i];
    } else {
      std::cerr << "usage: promo_server [--port N] [--seconds S] [--answer FILE]\n";
      return 2;
    }
  }
  std::ifstream in(answer_path, std::ios::binary);
  if (!in) {
    std::cerr << "promo_server: cannot read " << answer_path << "\n";
    return 1;
  }
  std::stringstream answer;
  answer << in.rdbuf();

  qf_test::FixtureHttpServer server(port);
  if (!server.running()) {
    std::cerr << "promo_server: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  const std::string folder = "/googleAd/DaruVoze/";
  // The game in a browser may read the answers from any page (the feed holds nothing private).
  const std::string cors = "Access-Control-Allow-Origin: *\r\n";
  const auto normal = qf_test::FixtureHttpServer::Mode::Normal;
  server.set(folder + "DaruVoze.php?gamename=mushanpolan",
             {200, answer.str(), normal, "", "application/json", cors});
  // Two pictures of four frames, a quarter second each, in different colours.
  server.set(folder + "shield_rush.gif",
             {200, qf_test::as_text(qf_test::make_animated_gif(48, 48, 4, 25)), normal, "",
              "image/gif", cors});
  server.set(folder + "lantern_hop.gif",
             {200,
              qf_test::as_text(qf_test::make_animated_gif(
                  48, 48, 4, 25, {0x8E44AD, 0x16A085, 0xD35400, 0x2C3E50})),
              normal, "", "image/gif", cors});
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  std::cout << "promo_server: serving " << server.base() << std::endl;
  const auto start = std::chrono::steady_clock::now();
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (seconds > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      break;
  }
  server.stop();
  return 0;
}
