#pragma once
// The component registry: each component type registers its name and its fields once, so that
// templates and scenes (JSON under content/) can create it and set every editor value.
//
//   registry.add<Podium>("Podium")
//       .field("magnification", &Podium::magnification)
//       .field("enemy_papa", &Podium::enemy_papa)     // Ref<Transform>: a path in the template
//       .handler("on_item_in_stage", &X::on_item_in_stage);  // animation events call it by name
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/field_range.h"
#include "platform/core/game_object.h"

namespace engine {

/// What a field parser may need while a template is built: deferred reference resolution.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  /// Runs `resolve` once the whole tree exists, with the object found at `path` (relative to
  /// the template root; "." is the root). A path that finds nothing is a load error.
  virtual void defer(std::string path,
                     std::function<bool(GameObject&, std::string& error)> resolve) = 0;
  /// Content folder, for fields that name files.
  virtual const std::string& content_root() const = 0;
};

/// Parses one JSON value into a field of type T; false with `error` set when it does not fit.
template <class T, class Enable = void>
struct FieldTraits;

class ComponentType {
 public:
  using Setter =
      std::function<bool(Component&, const nlohmann::json&, FieldContext&, std::string&)>;
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::map<std::string, Setter, std::less<>> fields;
  std::map<std::string, std::function<void(Component&)>, std::less<>> handlers;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  /// A field; C may be T or a base of T.
  template <class C, class M>
  TypeBuilder& field(const std::string& name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "field belongs to another type");
    type_.fields[name] = [member](Component& c, const nlohmann::json& value, FieldContext& ctx,
                                  std::string& error) {
      return FieldTraits<M>::parse(value, static_cast<T&>(c).*member, ctx, error);
    };
    return *this;
  }
  /// A number field (or a list of numbers) whose template values must lie in `range`.
  template <class C, class M>
  TypeBuilder& field(const std::string& name, M C::*member, FieldRange range) {
    static_assert(std::is_base_of_v<C, T>, "field belongs to another type");
    type_.fields[name] = [member, range](Component& c, const nlohmann::json& value,
                                         FieldContext& ctx, std::string& error) {
      M& target = static_cast<T&>(c).*member;
      return FieldTraits<M>::parse(value, target, ctx, error) && check_range(target, range, error);
    };
    return *this;
  }
  /// A handler that animation events and scene bindings can call by name.
  template <class C>
  TypeBuilder& handler(const std::string& name, void (C::*method)()) {
    static_assert(std::is_base_of_v<C, T>, "handler belongs to another type");
    type_.handlers[name] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    return *this;
  }

 private:
  ComponentType& type_;
};

class Registry {
 public:
  template <class T>
  TypeBuilder<T> add(const std::string& name) {
    auto type = std::make_unique<ComponentType>();
    type->name = name;
    type->create = [] { return std::make_unique<T>(); };
    ComponentType& ref = *type;
    if (auto old = by_name_.find(name); old != by_name_.end()) {
      // A name registered again takes the new type; components made with the old one still
      // point at it, so it is kept, but no longer found.
      std::erase_if(by_type_, [&](const auto& entry) { return entry.second == old->second.get(); });
      retired_.push_back(std::move(old->second));
    }
    by_type_[std::type_index(typeid(T))] = &ref;
    by_name_[name] = std::move(type);
    return TypeBuilder<T>(ref);
  }
  const ComponentType* find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second.get();
  }
  const ComponentType* find(const std::type_info& info) const {
    auto it = by_type_.find(std::type_index(info));
    return it == by_type_.end() ? nullptr : it->second;
  }
  /// Calls the handler `name` on every component of `object` that has one; false if none did.
  bool invoke_handler(GameObject& object, std::string_view name) const;

  /// Builds a whole template from a compact description of it; false with `error` set when the
  /// description is unsound.
  using TemplateExpander =
      std::function<bool(const nlohmann::json& compact, nlohmann::json& full, std::string& error)>;
  struct TemplateForm {
    std::string prefix;  // resources "<prefix>/<rest>"
    std::string folder;  // are read from <content>/<folder>/<rest>.json
    TemplateExpander expand;
  };
  /// Resources under `prefix` are kept compact in `folder` and built when they are loaded: a
  /// game whose templates are long but regular (its levels) ships only their descriptions.
  void add_template_form(std::string prefix, std::string folder, TemplateExpander expand) {
    forms_.push_back({std::move(prefix), std::move(folder), std::move(expand)});
  }
  /// The form that `resource` is kept in, or nullptr for a plain template file.
  const TemplateForm* template_form(std::string_view resource) const {
    for (const TemplateForm& f : forms_)
      if (resource.size() > f.prefix.size() &&
          resource.compare(0, f.prefix.size(), f.prefix) == 0 && resource[f.prefix.size()] == '/')
        return &f;
    return nullptr;
  }

 private:
  std::vector<TemplateForm> forms_;
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> by_name_;
  std::map<std::type_index, ComponentType*> by_type_;
  std::vector<std::unique_ptr<ComponentType>> retired_;
};

// ---- Field parsers -----------------------------------------------------------------------

template <>
struct FieldTraits<bool> {
  static bool parse(const nlohmann::json& v, bool& out, FieldContext&, std::string& error) {
    if (!v.is_boolean()) return error = "expected true or false", false;
    out = v.get<bool>();
    return true;
  }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool parse(const nlohmann::json& v, T& out, FieldContext&, std::string& error) {
    if (!v.is_number_integer()) return error = "expected a whole number", false;
    const auto wide = v.get<long long>();
    if (wide < static_cast<long long>(std::numeric_limits<T>::min()) ||
        wide > static_cast<long long>(std::numeric_limits<T>::max()))
      return error = "number out of range", false;
    out = static_cast<T>(wide);
    return true;
  }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool parse(const nlohmann::json& v, T& out, FieldContext&, std::string& error) {
    if (!v.is_number()) return error = "expected a number", false;
    // 1e308 is a double but no float: it would arrive as infinity.
    const T converted = static_cast<T>(v.get<double>());
    if (!std::isfinite(converted)) return error = "number out of range", false;
    out = converted;
    return true;
  }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static bool parse(const nlohmann::json& v, T& out, FieldContext& ctx, std::string& error) {
    std::underlying_type_t<T> raw{};
    if (!FieldTraits<std::underlying_type_t<T>>::parse(v, raw, ctx, error)) return false;
    out = static_cast<T>(raw);
    return true;
  }
};

template <>
struct FieldTraits<std::string> {
  static bool parse(const nlohmann::json& v, std::string& out, FieldContext&, std::string& error) {
    if (!v.is_string()) return error = "expected a text", false;
    out = v.get<std::string>();
    return true;
  }
};

template <int N>
bool parse_floats(const nlohmann::json& v, float* out, std::string& error) {
  if (!v.is_array() || v.size() != N)
    return error = "expected an array of " + std::to_string(N) + " numbers", false;
  for (int i = 0; i < N; ++i) {
    if (!v[static_cast<size_t>(i)].is_number()) return error = "expected numbers", false;
    out[i] = static_cast<float>(v[static_cast<size_t>(i)].get<double>());
    if (!std::isfinite(out[i])) return error = "number out of range", false;
  }
  return true;
}

template <>
struct FieldTraits<glm::vec2> {
  static bool parse(const nlohmann::json& v, glm::vec2& out, FieldContext&, std::string& e) {
    return parse_floats<2>(v, &out.x, e);
  }
};
template <>
struct FieldTraits<glm::vec3> {
  static bool parse(const nlohmann::json& v, glm::vec3& out, FieldContext&, std::string& e) {
    return parse_floats<3>(v, &out.x, e);
  }
};
template <>
struct FieldTraits<glm::vec4> {
  static bool parse(const nlohmann::json& v, glm::vec4& out, FieldContext&, std::string& e) {
    return parse_floats<4>(v, &out.x, e);
  }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static bool parse(const nlohmann::json& v, std::vector<T>& out, FieldContext& ctx,
                    std::string& error) {
    if (!v.is_array()) return error = "expected an array", false;
    out.clear();
    out.resize(v.size());  // sized once: deferred references point into it
    for (size_t i = 0; i < v.size(); ++i)
      if (!FieldTraits<T>::parse(v[i], out[i], ctx, error))
        return error = "item " + std::to_string(i) + ": " + error, false;
    return true;
  }
};

template <class T, size_t N>
struct FieldTraits<std::array<T, N>> {
  static bool parse(const nlohmann::json& v, std::array<T, N>& out, FieldContext& ctx,
                    std::string& error) {
    if (!v.is_array() || v.size() != N)
      return error = "expected an array of " + std::to_string(N), false;
    for (size_t i = 0; i < N; ++i)
      if (!FieldTraits<T>::parse(v[i], out[i], ctx, error))
        return error = "item " + std::to_string(i) + ": " + error, false;
    return true;
  }
};

/// A reference: the path of an object inside the template; for a component type, the object
/// must carry that component.
template <class T>
struct FieldTraits<Ref<T>> {
  static bool parse(const nlohmann::json& v, Ref<T>& out, FieldContext& ctx, std::string& error) {
    if (v.is_null()) {
      out = nullptr;
      return true;
    }
    if (!v.is_string()) return error = "expected the path of an object", false;
    const std::string path = v.get<std::string>();
    ctx.defer(path, [&out, path](GameObject& target, std::string& err) {
      if constexpr (std::is_same_v<T, GameObject>) {
        out = &target;
      } else if constexpr (std::is_same_v<T, Transform>) {
        out = &target.transform();
      } else {
        T* c = target.get_component<T>();
        if (!c) return err = "object '" + path + "' has no component of the referenced type", false;
        out = c;
      }
      return true;
    });
    return true;
  }
};

}  // namespace engine
