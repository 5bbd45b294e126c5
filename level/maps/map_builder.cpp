/*
 * Expands a short JSON description of a level into the full object tree: road, gates, squads,
 * podium stairs, end markers and scenery. read_description checks the text first and fills a
 * Description, and the builders after it rely on those ranges. The track corners become segments,
 * sample points and a placement line, and events are placed by their distance along that line.
 * Components refer to other objects by name paths such as "Road/Road (0)", so a name and its
 * references must change together. Ground positions are held as dvec2, with world z in its y.
 */
#include "level/maps/map_builder.h"

// Sections: reading the description (numbers, event texts); road pieces; gates and squads;
// podium staircase; markers and the whole map.

#include <cmath>
#include <optional>
#include <vector>

#include "level/maps/map_scenery.h"
#include "level/maps/track_shape.h"
#include "platform/core/registry.h"

namespace KestrelQuiverfall {
namespace {

using nlohmann::json;

constexpr double kRoadWidth = 7.0;       // the steering band is +-2 plus the swarm's own radius
constexpr double kCheckBeforeEnd = 6.0;  // the check line stands this far before the road's end
constexpr int kSteps = 21;               // X1.0 .. X5.0
constexpr double kStepSpacing = 3.2;     // podium steps along z, unless the map says otherwise
constexpr double kPastLastStep = 5.0;    // from the top step to the destination
constexpr double kFullWidth = 6.5;       // a squad across the road: it holds the whole road
constexpr double kLaneWidth = 2.0;       // a squad in one lane: the swarm passes beside it
constexpr double kArchScale = 1.45;      // the 7-wide arch spread over the 10-wide steps
constexpr unsigned kScenerySeed = 7100;  // + the map index
constexpr double kLongestRoad = 4000.0;  // world units: over eight minutes at 8 a second

// `cls` serves twice, as the component's name and as the last part of the template's path, so both
// must exist under the same name. The letter is what event texts use, and the height sizes the
// collider.
struct SquadKind {
  char letter;
  const char* cls;
  int coin, zoom;  // coin value at coin level 1, extra coins per level
  double height;
};
constexpr SquadKind kSquads[] = {{'S', "EnemySoldier", 10, 2, 2.4},
                                 {'G', "EnemySergeant", 25, 5, 3.0},
                                 {'L', "EnemyLieutenants", 50, 10, 3.6}};

// Null for an unknown letter, which tells parse_side to try the gate signs next.
const SquadKind* squad_kind(char c) {
  for (const SquadKind& k : kSquads)
    if (k.letter == c) return &k;
  return nullptr;
}

// ---- reading the description ---------------------------------------------------------

struct Fail {
  std::string& error;
  bool operator()(const std::string& what) {
    error = what;
    return false;
  }
};

// The range test is written as a negation so that NaN fails it too: strtod accepts "~nan" as a
// sweep time, and it is refused here. `out` changes only on success, and `where` opens the message
// so that the map's writer can find the spot.
bool number(const json& v, double low, double high, const std::string& where, double& out,
            std::string& error) {
  if (!v.is_number() || !(v.get<double>() >= low && v.get<double>() <= high))
    return error = where + " needs a number from " + json(low).dump() + " to " + json(high).dump() +
                   ", not " + v.dump(),
           false;
  out = v.get<double>();
  return true;
}

// Takes only JSON integers: 5 passes, while 5.0 is stored as a floating-point number and is
// refused even though its value is whole.
bool whole(const json& v, long long low, long long high, const std::string& where, int& out,
           std::string& error) {
  if (!v.is_number_integer() || v.get<long long>() < low || v.get<long long>() > high)
    return error = where + " needs a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not " + v.dump(),
           false;
  out = static_cast<int>(v.get<long long>());
  return true;
}

/// One side of a row: a gate ("+10", "-5", "X2", "/3") or a squad ("S7", "G20", "L45").
struct Side {
  // Tells which of the next two fields counts: a squad has `kind` set and `gate` empty, a gate has
  // the reverse.
  bool squad = false;
  std::string gate;  // Increase, Reduce, Multiply, Division
  const SquadKind* kind = nullptr;
  int value = 0;  // the gate's number or the squad's hit points
};

// Strips spaces only; a tab stays in the text and makes the later parsing fail.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The first character picks the kind and the rest must be digits, so "X2" is a Multiply gate of 2
// and "S7" a soldier squad with 7 hit points. At most six characters means at most five digits,
// which keeps stoi from overflowing or throwing. A side left empty, as in "+10|", fails the length
// test.
bool parse_side(const std::string& text, const std::string& where, Side& out, std::string& error) {
  if (text.size() < 2 || text.size() > 6 ||
      text.find_first_not_of("0123456789", 1) != std::string::npos)
    return error = where + ": '" + text +
                   "' is no gate (+N, -N, XN, /N) or squad (S, G, L and "
                   "its hit points)",
           false;
  const int n = std::stoi(text.substr(1));
  if (const SquadKind* kind = squad_kind(text[0])) {
    out = {true, {}, kind, n};
    // Hit points run from 1 to 2000, so "S0" is refused although its form is right.
    return whole(json(n), 1, 2000, where + " " + text, out.value, error);
  }
  static const std::pair<char, const char*> gates[] = {
      {'+', "Increase"}, {'-', "Reduce"}, {'X', "Multiply"}, {'/', "Division"}};
  for (const auto& [sign, name] : gates) {
    if (text[0] != sign) continue;
    out = {false, name, nullptr, n};
    // Factors stay small and sums may be large: "+" and "-" take 1 to 500, "X" takes 1 to 9 and
    // "/" takes 2 to 9, which rules out dividing by zero.
    const bool scaled = sign == 'X' || sign == '/';
    return whole(json(n), sign == '/' ? 2 : 1, scaled ? 9 : 500, where + " " + text, out.value,
                 error);
  }
  return error = where + ": '" + text + "' is no gate or squad", false;
}

/// [distance, "A|B ~T"]: a pair side by side (sweeping gates with ~T), a squad across the road,
/// or a squad with ~T walking from lane to lane.
struct Event {
  // Measured along the placement line, not along world z, so an event keeps its place on the road
  // through a bend.
  double at = 0;
  bool pair = false;
  Side left, right;  // a lone squad is `left`
  double sweep = 0;  // seconds for one sweep; 0: standing still
};

// Cuts the text from the outside in: first the sweep time after '~', then the two sides at '|'.
// "+10|-5 ~3" becomes a pair with sweep 3, Increase 10 on the left and Reduce 5 on the right;
// "G20" becomes a lone squad standing still.
bool parse_event(const json& e, const std::string& where, Event& out, std::string& error) {
  if (!e.is_array() || e.size() != 2 || !e[1].is_string())
    return error = where + ": an event is [distance, \"text\"], not " + e.dump(), false;
  if (!number(e[0], 5, 2000, where + " distance", out.at, error)) return false;
  std::string text = e[1].get<std::string>();
  if (const size_t tilde = text.find('~'); tilde != std::string::npos) {
    const std::string t = trimmed(text.substr(tilde + 1));
    char* stop = nullptr;
    const double sweep = std::strtod(t.c_str(), &stop);
    // strtod leaves `stop` at the first character it cannot use, so "3s" fails here. An empty text
    // needs its own test, because there `stop` already rests on the closing zero.
    if (t.empty() || *stop != '\0')
      return error = where + ": '~" + t + "' needs a sweep time in seconds", false;
    // The lower bound of 0.5 keeps a given sweep apart from the default 0, which the builders read
    // as standing still.
    if (!number(json(sweep), 0.5, 20, where + " sweep time", out.sweep, error)) return false;
    // The time has to go before the sides are parsed, since parse_side accepts nothing but digits
    // after the first character.
    text = text.substr(0, tilde);
  }
  text = trimmed(text);
  if (const size_t bar = text.find('|'); bar != std::string::npos) {
    out.pair = true;
    if (!parse_side(trimmed(text.substr(0, bar)), where, out.left, error) ||
        !parse_side(trimmed(text.substr(bar + 1)), where, out.right, error))
      return false;
    if (out.sweep > 0 && (out.left.squad || out.right.squad))
      return error = where + ": only gates sweep; '" + text + "' has a squad", false;
    return true;
  }
  if (!parse_side(text, where, out.left, error)) return false;
  // track_objects follows left.kind of a lone event without a test, and a gate would leave it
  // null.
  if (!out.left.squad) return error = where + ": a gate stands in a pair ('A|B')", false;
  return true;
}

// `hp` is the base for the lowest step, `grow` is added once for every four steps climbed, and
// `coin` multiplies the squads' coin values.
struct PodiumPlan {
  int hp = 1, grow = 0, coin = 1;
  double spacing = kStepSpacing;
};

struct Description {
  int map = 0;
  std::string theme;
  // World x and z of each corner.
  std::vector<glm::dvec2> corners;
  std::vector<int> pieces;
  std::vector<Event> events;
  PodiumPlan podium;
  SceneryMix near, far;
};

// Appends to `out` in the order of the list. An empty list is allowed and leaves the mix empty.
bool read_mix(const json& v, const std::string& where, SceneryMix& out, std::string& error) {
  if (!v.is_array()) return error = where + " needs [[model, weight], ...]", false;
  for (const json& m : v) {
    int weight = 0;
    if (!m.is_array() || m.size() != 2 || !m[0].is_string() ||
        !is_scenery_model(m[0].get<std::string>()))
      return error = where + ": " + m.dump() + " is no [known model, weight]", false;
    if (!whole(m[1], 1, 20, where + " weight", weight, error)) return false;
    out.emplace_back(m[0].get<std::string>(), weight);
  }
  return true;
}

// Stops at the first thing wrong and reports only that. Required keys are fetched with a null
// default, which then fails the type test, so a missing key and one of the wrong type give the
// same message. `d` may be partly filled after a failure and must not be used then.
bool read_description(const json& c, Description& d, std::string& error) {
  if (!c.is_object()) return error = "a map description must be a JSON object", false;
  if (!whole(c.value("map", json()), 0, 9999, "\"map\"", d.map, error)) return false;
  const std::string where = "map " + std::to_string(d.map);
  if (c.contains("theme")) {
    if (!c["theme"].is_string()) return error = where + ": \"theme\" must be a name", false;
    d.theme = c["theme"].get<std::string>();
  }
  // value() returns a copy, and binding it to a const reference keeps that copy alive to the end
  // of the function.
  const json& track = c.value("track", json());
  if (!track.is_array() || track.size() < 3 || track.size() > 200)
    return error = where + ": \"track\" needs 3 to 200 corners [x, z]", false;
  for (const json& corner : track) {
    glm::dvec2 p;
    if (!corner.is_array() || corner.size() != 2)
      return error = where + ": track corner " + corner.dump() + " is not [x, z]", false;
    if (!number(corner[0], -200, 200, where + " corner x", p.x, error) ||
        !number(corner[1], -50, 2000, where + " corner z", p.y, error))
      return false;
    d.corners.push_back(p);
  }
  const json& pieces = c.value("pieces", json());
  int total = 0;
  if (!pieces.is_array() || pieces.empty())
    return error = where + ": \"pieces\" needs the segment count of each road piece", false;
  for (const json& p : pieces) {
    int n = 0;
    if (!whole(p, 1, 20, where + " piece", n, error)) return false;
    d.pieces.push_back(n);
    total += n;
  }
  // road_pieces walks one running index through the segments of all pieces, and this sum is what
  // bounds it. Five corners need pieces that add up to 3, such as [2, 1].
  if (total != static_cast<int>(d.corners.size()) - 2)
    return error = where + ": \"pieces\" must add up to " + std::to_string(d.corners.size() - 2) +
                   " segments",
           false;
  const json& events = c.value("events", json::array());
  if (!events.is_array()) return error = where + ": \"events\" must be a list", false;
  for (size_t k = 0; k < events.size(); ++k) {
    Event e;
    if (!parse_event(events[k], where + " event " + std::to_string(k), e, error)) return false;
    d.events.push_back(e);
  }
  // "podium" is required along with its "hp" and "grow"; "coin" and "spacing" fall back to 1 and
  // kStepSpacing.
  const json& podium = c.value("podium", json());
  if (!podium.is_object())
    return error = where + ": \"podium\" needs {\"hp\", \"grow\", \"coin\"}", false;
  if (!whole(podium.value("hp", json()), 1, 200, where + " podium hp", d.podium.hp, error) ||
      !whole(podium.value("grow", json()), 0, 50, where + " podium grow", d.podium.grow, error) ||
      !whole(podium.value("coin", json(1)), 1, 100, where + " podium coin", d.podium.coin, error) ||
      !number(podium.value("spacing", json(kStepSpacing)), 2.5, 6.0, where + " podium spacing",
              d.podium.spacing, error))
    return false;
  // Scenery may be left out altogether, and so may either of its two lists.
  const json& scenery = c.value("scenery", json::object());
  if (!scenery.is_object()) return error = where + ": \"scenery\" needs {\"near\", \"far\"}", false;
  return read_mix(scenery.value("near", json::array()), where + " scenery near", d.near, error) &&
         read_mix(scenery.value("far", json::array()), where + " scenery far", d.far, error);
}

// ---- road pieces ---------------------------------------------------------------------

json at_ground(glm::dvec2 p) { return {p.x, 0, p.y}; }

json point(const char* name, glm::dvec2 p) {
  return {{"name", name}, {"transform", {{"position", at_ground(p)}}}};
}

// Groups the segments into pieces and returns their objects, while `path_list` receives the name
// path of each piece in driving order. With counts [2, 1], piece 0 takes segments 0 and 1 and
// piece 1 takes segment 2, whose object is again called "Segment (0)" because names count from 0
// inside a piece.
json road_pieces(const std::vector<TrackSegment>& segs, const std::vector<int>& counts,
                 json& path_list) {
  json pieces = json::array();
  size_t k = 0;
  for (size_t p = 0; p < counts.size(); ++p) {
    const std::string piece = "Road (" + std::to_string(p) + ")";
    json segments = json::array(), refs = json::array();
    // `k` runs on from piece to piece; only `s` starts again.
    for (int s = 0; s < counts[p]; ++s, ++k) {
      const std::string seg = "Segment (" + std::to_string(s) + ")";
      segments.push_back({{"name", seg},
                          {"children",
                           {point("start", segs[k].start), point("control", segs[k].control),
                            point("end", segs[k].end)}}});
      // Written from the map's root, so it repeats the names of the "Road" child, the piece and
      // the segment.
      refs.push_back("Road/" + piece + "/" + seg);
    }
    pieces.push_back({{"name", piece},
                      {"components", {{{"component", "RoadHelper"}, {"helper", refs}}}},
                      {"children", segments}});
    path_list.push_back("Road/" + piece);
  }
  return pieces;
}

// ---- gates and squads ----------------------------------------------------------------

json placed(glm::dvec2 p, double yaw) {
  return {{"position", at_ground(p)}, {"rotation", {0, yaw, 0}}};
}

// The class name is put together from the side and the sweep: "+10" with a sweep gives
// IncreasePortalDynamic, without one IncreasePortalStatic. It names both the component and the
// template, and only the dynamic form gets an offset and a time.
json gate_entry(const std::string& name, const Side& side, glm::dvec2 p, double yaw, double sweep) {
  const std::string cls = side.gate + "Portal" + (sweep > 0 ? "Dynamic" : "Static");
  json comp = {{"component", cls}, {"magnification", side.value}};
  if (sweep > 0) {
    comp["full_offset"] = 1.0;
    comp["time"] = sweep;
  }
  return {{"name", name},
          {"template", "Quiverfall/Prefabs/gate/" + cls},
          {"transform", placed(p, yaw)},
          {"components", {comp}}};
}

// The entries a map is made of are built in place: nested initializer lists copy each level of
// an object again, and the copies were most of the frame that reads a map's text.
json squad_entry(const std::string& name, const SquadKind& kind, int hp, int coin_scale) {
  // Leaves out the place and the collider, which the callers add to the result as they need them.
  // Both coin values are scaled, so a sergeant at scale 3 gets 75 and 15 more per level.
  json squad(json::value_t::object);
  squad["name"] = name;
  squad["template"] = std::string("Quiverfall/Prefabs/enemy/") + kind.cls;
  json fighter(json::value_t::object);
  fighter["component"] = kind.cls;
  fighter["hp"] = hp;
  fighter["default_coin"] = kind.coin * coin_scale;
  fighter["increase_zoom"] = kind.zoom * coin_scale;
  // push_back on a key that does not exist yet turns the null value into an array.
  squad["components"].push_back(std::move(fighter));
  return squad;
}

// The centre sits at half the height, so that the box stands on the ground instead of sinking
// halfway into it.
json collider(const SquadKind& kind, double width) {
  return {{"component", "BoxCollider"},
          {"center", {0, kind.height / 2, 0}},
          {"size", {width, kind.height, 1.0}}};
}

/// Gates under "Gates", squads under "Enemies", and the waypoints of walking squads under
/// "Paths" (apart from the squads: a mover steers by its waypoints' world places).
void track_objects(const std::vector<Event>& events, const PlacementLine& line, json& gates,
                   json& enemies, json& paths) {
  for (size_t k = 0; k < events.size(); ++k) {
    const Event& e = events[k];
    glm::dvec2 p;
    double yaw = 0;
    line.at(e.at, p, yaw);
    // The event's index goes into the names, so they stay unique although pairs and lone squads
    // share one count.
    const std::string n = std::to_string(k);
    if (e.pair) {
      // Lane -1 is the left side of the text and lane 1 the right, both taken across the road's
      // direction at that distance.
      for (const auto& [lanes, label, side] :
           {std::tuple{-1.0, "L", &e.left}, std::tuple{1.0, "R", &e.right}}) {
        const std::string name = "Pair (" + n + ") " + label;
        const glm::dvec2 at = beside(p, yaw, lanes);
        if (!side->squad) {
          gates.push_back(gate_entry(name, *side, at, yaw, e.sweep));
          continue;
        }
        // Squads on the road pay the plain coin values; the map's coin factor is for the podium
        // alone.
        json squad = squad_entry(name, *side->kind, side->value, 1);
        squad["transform"] = placed(at, yaw);
        squad["components"].push_back(collider(*side->kind, kLaneWidth));
        enemies.push_back(std::move(squad));
      }
      continue;
    }
    json squad = squad_entry("Squad (" + n + ")", *e.left.kind, e.left.value, 1);
    if (e.sweep <= 0) {
      squad["transform"] = placed(p, yaw);
      // Standing still, a lone squad fills the road and cannot be passed; a walking one gets the
      // narrow box, because its place changes.
      squad["components"].push_back(collider(*e.left.kind, kFullWidth));
    } else {
      // A squad in one lane that walks to the other lane and back, one way in `sweep` seconds.
      const std::string path = "Paths/Walk (" + n + ")";
      const glm::dvec2 from = beside(p, yaw, -1.0), to = beside(p, yaw, 1.0);
      squad["transform"] = placed(from, yaw);
      squad["components"].push_back(collider(*e.left.kind, kLaneWidth));
      // The speed is the way between the lanes divided by the sweep, so ends 3.5 apart with "~2"
      // give 1.75 units a second. That holds only for the steady move type, as easing would take
      // the number for a fraction. The two type numbers are the values of
      // KestrelRepeatType::PingPong and KestrelMoveType::MoveTowards and must follow those enums.
      squad["components"].push_back({{"component", "KestrelPathMove"},
                                     {"path", path},
                                     {"repeat_type", 1},  // ping-pong
                                     {"move_type", 0},    // a steady walk
                                     {"move_speed", glm::distance(from, to) / e.sweep},
                                     {"judge_distance", 0.01}});
      squad["components"].push_back({{"component", "PathMoveStarter"}});
      // The order of the waypoints matters: the squad is placed at "From", so the walk begins
      // where it already stands.
      paths.push_back(
          {{"name", "Walk (" + n + ")"},
           {"components",
            {{{"component", "KestrelPathDefind"}, {"pathPoints", {path + "/From", path + "/To"}}}}},
           {"children",
            {{{"name", "From"}, {"transform", {{"position", at_ground(from)}}}},
             {{"name", "To"}, {"transform", {{"position", at_ground(to)}}}}}}});
    }
    enemies.push_back(std::move(squad));
  }
}

// ---- podium staircase ----------------------------------------------------------------

/// Soldiers low, sergeants in the middle, lieutenants on top; hit points grow with the step so
/// that a bigger swarm climbs higher; every third step holds two squads of half as many.
json podium_steps(const PodiumPlan& podium) {
  // With hp 5 and grow 2, step 8 has 5 + 8 + 2 * 2 = 17 hit points; as 8 % 3 is 2 it holds two
  // squads, each with 17 / 2 + 1 = 9.
  json steps = json::array();
  for (int i = 0; i < kSteps; ++i) {
    // Seven steps for each kind: 0 to 6, 7 to 13 and 14 to 20.
    const SquadKind& kind = kSquads[i < 7 ? 0 : (i < 14 ? 1 : 2)];
    const int hp = podium.hp + i + (i / 4) * podium.grow;
    const bool two = i % 3 == 2;
    json squads = json::array();
    for (int j = 0; j < (two ? 2 : 1); ++j) {
      json s = squad_entry(std::string(kind.cls) + " (" + std::to_string(j) + ")", kind,
                           two ? std::max(1, hp / 2 + 1) : hp, podium.coin);
      // A reference into `s` that hides the function of the same name; it has to be done with
      // before `s` is moved into the list.
      json& placed = s["transform"];
      placed["position"] = json::array({two ? (j == 0 ? -1.6 : 1.6) : 0.0, 0, 0});
      placed["rotation"] = json::array({0, 180, 0});
      squads.push_back(std::move(s));
    }
    // Counts in tenths and divides once, so that step 7 gets the closest number to 2.4 and no
    // rounding noise from adding 0.2 again and again.
    const double magnification = std::round(10.0 + 2.0 * i) / 10.0;
    json step(json::value_t::object);
    step["name"] = "Podium (" + std::to_string(i) + ")";
    step["template"] = "Quiverfall/Prefabs/podium/Podium";
    // Relative to the staircase, which stands at the road's end: the first step is 1 unit in, and
    // at the usual spacing the last is at 1 + 3.2 * 20 = 65.
    step["transform"]["position"] = json::array({0, 0, 1.0 + podium.spacing * i});
    json podium_component(json::value_t::object);
    podium_component["component"] = "Podium";
    podium_component["magnification"] = magnification;
    step["components"].push_back(std::move(podium_component));
    json patch(json::value_t::object);
    // The squads go in under the template's own "enemy_papa" object, not directly under the step.
    patch["path"] = "enemy_papa";
    patch["children"] = std::move(squads);
    step["patches"].push_back(std::move(patch));
    steps.push_back(std::move(step));
  }
  return steps;
}

// ---- markers and the whole map -------------------------------------------------------

json look(const char* name, const char* model, json position, double scale) {
  return {{"name", name},
          {"transform", {{"position", std::move(position)}, {"scale", {scale, scale, scale}}}},
          {"components", {{{"component", "MeshRenderer"}, {"model", model}}}}};
}

}  // namespace

// Turns a compact description into a full map; on failure it returns false with `error` set and
// leaves `full` as it was.
bool build_map_template(const json& compact, json& full, std::string& error) {
  // A map made by hand (the tests' small ones) is written out whole and used as it is.
  if (compact.is_object() && (compact.contains("children") || compact.contains("components"))) {
    full = compact;
    return true;
  }
  Description d;
  if (!read_description(compact, d, error)) return false;
  const std::vector<TrackSegment> segs = track_segments(d.corners);
  const std::vector<glm::dvec2> pts = track_samples(segs);
  const PlacementLine line(segs);
  // Minutes of running are no level, and the scenery's cost grows with the road's length.
  if (line.length() > kLongestRoad)
    return error = "map " + std::to_string(d.map) + ": the road is " +
                   std::to_string(static_cast<int>(line.length())) + " units long, more than " +
                   std::to_string(static_cast<int>(kLongestRoad)),
           false;
  json path_list = json::array(), gates = json::array(), enemies = json::array(),
       paths = json::array();
  // Also fills path_list, so it must run before `components` takes its copy of that list.
  json pieces = road_pieces(segs, d.pieces, path_list);
  track_objects(d.events, line, gates, enemies, paths);
  // Everything past the road hangs on this point and runs straight along z. With the end at z 200
  // and the usual spacing, the check line is at 194, the staircase at 200 and the destination at
  // 270.
  const glm::dvec2 end = pts.back();
  // Repeats the offset of 1 that podium_steps gives its first step; change the two together, or
  // the destination no longer keeps its distance from the top step.
  const double podium_length = 1.0 + d.podium.spacing * (kSteps - 1) + kPastLastStep;
  json components = {{{"component", "MapHelper"},
                      {"end_target", "end_target"},
                      {"destination", "destination"},
                      {"path", "."},
                      {"path_list", path_list}},
                     {{"component", "PathDefind"}, {"helper", "."}},
                     {{"component", "RibbonRenderer"},
                      {"width", kRoadWidth},
                      {"color", {0.36, 0.4, 0.5, 1}},
                      {"edge_color", {1, 1, 1, 1}}}};
  // Without a theme the component is left out, and MapTheme::of_map then takes the first theme of
  // the default table.
  if (!d.theme.empty()) components.push_back({{"component", "MapTheme"}, {"theme", d.theme}});
  const json box_check = {
      {"component", "BoxCollider"}, {"center", {0, 2.5, 0}}, {"size", {16, 6, 0.5}}};
  const json box_end = {
      {"component", "BoxCollider"}, {"center", {0, 2.5, 0}}, {"size", {16, 6, 2}}};
  json check_line = look("Line", "CheckLine", {0, 0, 0}, 1.0);
  check_line["transform"]["scale"] = {kRoadWidth / 6.0, 1, 1};  // the model is drawn 6 wide
  // The child names "Road", "Paths", "end_target" and "destination" are the targets of the name
  // paths written above, so renaming one breaks its references.
  full = {{"name", "Map_" + std::to_string(d.map)},
          {"components", components},
          {"children",
           {{{"name", "Road"}, {"children", pieces}},
            {{"name", "Gates"}, {"children", gates}},
            {{"name", "Enemies"}, {"children", enemies}},
            {{"name", "Paths"}, {"children", paths}},
            {{"name", "Check"},
             {"tag", "Check"},
             {"transform", {{"position", at_ground(end - glm::dvec2(0, kCheckBeforeEnd))}}},
             {"components", {box_check, {{"component", "CheckHelper"}}}},
             {"children", {check_line}}},
            {{"name", "Podiums"},
             {"template", "Quiverfall/Prefabs/podium/Staircase"},
             {"children", podium_steps(d.podium)},
             {"transform", {{"position", at_ground(end)}}}},
            {{"name", "end_target"}, {"transform", {{"position", at_ground(end)}}}},
            {{"name", "destination"},
             {"tag", "Destination"},
             {"transform", {{"position", at_ground(end + glm::dvec2(0, podium_length))}}},
             {"components", {box_end, {{"component", "DestinationHelper"}}}},
             {"children",
              {look("Arch", "FinishArch", {0, 0, 0}, kArchScale),
               look("Flag (0)", "DestinationFlag", {-kPodiumClear, 0, 0}, 1.0),
               look("Flag (1)", "DestinationFlag", {kPodiumClear, 0, 0}, 1.0)}}},
            {{"name", "Scenery"},
             {"children", scenery_objects(kScenerySeed + static_cast<unsigned>(d.map), pts,
                                          podium_length, d.near, d.far)}}}}};
  return true;
}

// Has to run before map descriptions are read, since this call is what ties build_map_template to
// the map templates.
void register_map_form(engine::Registry& registry) {
  registry.add_template_form("Quiverfall/Prefabs/map", "levels", build_map_template);
}

}  // namespace KestrelQuiverfall
