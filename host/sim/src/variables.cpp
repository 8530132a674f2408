// The variable registry: the shared variables the modules and the outside registrar register and
// bind, the token and simulator values the host answers, and the change records taken after every
// callback.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "crew/registrar.hpp"
#include "frame/numbers.hpp"
#include "sim_impl.hpp"

namespace crew {

using namespace detail;

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "(A:EMPTY WEIGHT, kg)" -> "EMPTY WEIGHT"; empty when the code names no simulator variable.
std::string_view calculator_variable(std::string_view code) {
    const auto a = code.find("A:");
    if (a == std::string_view::npos) return {};
    std::string_view rest = code.substr(a + 2);
    const auto end = rest.find_first_of(",)");
    return trim(rest.substr(0, end));
}

}  // namespace

void Sim::Impl::set_initial_values() {
    for (const auto &[id, v] : options_.tokens) tokens_.set(id, v);
    for (const auto &[name, v] : options_.sim) {
        if (const auto *d = std::get_if<double>(&v))
            set_sim_value(name, *d, nullptr, false);
        else
            set_sim_value(name, 0.0, intern(std::get<std::string>(v)), true);
    }
}

// The outside registrar's names exist before any module installs.
void Sim::Impl::register_outside_names() {
    const auto names = outside_registrar_names();
    std::set<std::string, std::less<>> known(names.begin(), names.end());
    for (const auto &[name, value] : options_.crew_vars)
        if (!known.count(name))
            throw LoadError("crew_vars", 0, fmt::format("'{}' is not a variable of the outside registrar", name));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name(names[i]);
        auto it = options_.crew_vars.find(name);
        registrar_[i] = it != options_.crew_vars.end() ? it->second : 0;
        VarSlot &s = vars_[name];
        s = VarSlot{name, &registrar_[i], ""};
        snapshot_.add(&s);
    }
    forget_watches();
}

void Sim::Impl::forget_watches() {
    for (auto &g : gauges_) g->watch.forget();
}

void Sim::Impl::record_var_changes() {
    auto changed = [this](const VarSlot &s, int32_t last, int32_t now) {
        Record &r = record(Kind::VarChange);
        r.text = s.name;
        r.id = last;
        r.value = now;
    };
    Gauge *g = current_;
    if (!g) {
        snapshot_.take_changes(snapshot_.runs(), changed);
        return;
    }
    if (g->watch.generation() != snapshot_.generation())
        snapshot_.watch(g->held, g->watch);  // at a registration or binding, not at a steady update
    snapshot_.take_changes(g->watch.spans(), changed, &g->held);
}

void Sim::Impl::record_stray_changes() {
    Gauge *g = current_;
    snapshot_.take_changes(snapshot_.runs(), [this, g](const VarSlot &s, int32_t last, int32_t now) {
        Record &r = record(Kind::VarChange);
        r.text = s.name;
        r.id = last;
        r.value = now;
        if (g)
            problem(
                fmt::format("'{}' changed in a callback of {}, which was never handed its address", s.name, g->name));
        else
            problem(
                fmt::format("'{}' changed in this update's callbacks, by a gauge never handed its address", s.name));
    });
}

void VarSnapshot::add(VarSlot *s) {
    slots_.push_back(s);
    ptrs_.push_back(s->ptr);
    last_.push_back(*s->ptr);
    rebuild_runs();
}

void VarSnapshot::remove(VarSlot *s) {
    for (std::size_t i = slots_.size(); i-- > 0;) {
        if (slots_[i] != s) continue;
        slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
        ptrs_.erase(ptrs_.begin() + static_cast<std::ptrdiff_t>(i));
        last_.erase(last_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    rebuild_runs();
}

void VarSnapshot::set_last(const VarSlot *s, int32_t value) {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i] == s) last_[i] = value;
}

// A run is a stretch of variables, consecutive in registration order, whose integers are
// consecutive in memory.
void VarSnapshot::rebuild_runs() {
    ++generation_;
    runs_.clear();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const int32_t *p = ptrs_[i];
        if (!runs_.empty() && runs_.back().now + runs_.back().count == p) {
            ++runs_.back().count;
            continue;
        }
        runs_.push_back(VarSpan{p, &last_[i], static_cast<uint32_t>(i), 1});
    }
    all_.make(runs_, generation_);
}

// A span for each run that holds any of the held variables, from the first to the last: one
// compare of the whole is cheaper than one for each stretch. The variables it takes in between are
// compared but never recorded here (take_changes with held): only their holders can change them,
// each taking its changes after its own callback, and a stray write stays for the sweep.
void VarSnapshot::watch(const std::vector<const int32_t *> &held, VarWatch &out) const {
    std::vector<VarSpan> spans;
    for (const VarSpan &run : runs_) {
        uint32_t first = run.count, last = 0;
        for (uint32_t i = 0; i < run.count; ++i) {
            if (!std::binary_search(held.begin(), held.end(), run.now + i)) continue;
            first = std::min(first, i);
            last = i;
        }
        if (first < run.count)
            spans.push_back(VarSpan{run.now + first, run.last + first, run.first + first, last - first + 1});
    }
    out.make(spans, generation_);
}

VarSlot *Sim::Impl::slot(std::string_view name) {
    auto it = vars_.find(name);
    return it != vars_.end() ? &it->second : nullptr;
}

int32_t Sim::Impl::register_var(void *var, int32_t type, const char *name) {
    Gauge *g = caller("register_var_by_name", false);
    if (!g) return 0;
    if (!name || !*name || !var) {
        problem("register_var_by_name without a name or a variable");
        return 0;
    }
    if (type != GAUGE_VAR_TYPE_UINT32) problem(fmt::format("'{}' registered with type {}, not 19", name, type));
    if (const VarSlot *s = slot(name)) {
        problem(fmt::format("'{}' registered twice (first by {})", name,
                            s->owner.empty() ? "the outside registrar" : s->owner));
        return 0;
    }
    VarSlot &s = vars_[name];
    s = VarSlot{name, static_cast<int32_t *>(var), g->name};
    g->hold(s.ptr);
    snapshot_.add(&s);
    forget_watches();
    return 1;
}

void Sim::Impl::unregister_var(const char *name) {
    Gauge *g = caller("unregister_var_by_name", false);
    if (!g) return;
    auto it = name ? vars_.find(std::string_view(name)) : vars_.end();
    if (it == vars_.end()) {
        problem(fmt::format("unregister_var_by_name: '{}' is not registered", name ? name : "(null)"));
        return;
    }
    if (it->second.owner != g->name) {
        problem(fmt::format("unregister_var_by_name: '{}' belongs to {}", name,
                            it->second.owner.empty() ? "the outside registrar" : it->second.owner));
        return;
    }
    // A binder that still runs keeps the withdrawn integer's address and will write through it.
    // One that leaves with it (the same reload or shutdown) is past its last update.
    for (const Gauge *b : it->second.binders)
        if (b != g && !b->leaving && b->phase != Phase::Killing && b->phase != Phase::Killed)
            problem(fmt::format("'{}' withdrawn while {} still binds it", it->first, b->name));
    snapshot_.remove(&it->second);
    forget_watches();
    vars_.erase(it);
}

bool Sim::Impl::binds(const Gauge &binder, const Gauge &owner) const {
    return std::any_of(vars_.begin(), vars_.end(), [&](const auto &v) {
        const VarSlot &s = v.second;
        return s.owner == owner.name && std::find(s.binders.begin(), s.binders.end(), &binder) != s.binders.end();
    });
}

// An unloaded gauge binds nothing any more; if it loads again it binds anew.
void Sim::Impl::forget_binder(Gauge &g) {
    g.held.clear();
    g.watch.forget();
    for (auto &[name, s] : vars_) s.binders.erase(std::remove(s.binders.begin(), s.binders.end(), &g), s.binders.end());
}

void Sim::Impl::initialize_var(MODULE_VAR *var, const char *name) {
    if (!caller("initialize_var_by_name", true) || !var) return;
    VarSlot *s = name ? slot(name) : nullptr;
    if (!s) {
        problem(fmt::format("initialize_var_by_name: '{}' is registered by nobody", name ? name : "(null)"));
        var->var_ptr = nullptr;
        return;
    }
    var->var_ptr = s->ptr;
    current_->hold(s->ptr);
    var->var_type = GAUGE_VAR_TYPE_UINT32;
    if (std::find(s->binders.begin(), s->binders.end(), current_) == s->binders.end()) s->binders.push_back(current_);
    var->var_value = *s->ptr;
}

double TokenTable::other(int id) const {
    auto it = others_.find(id);
    return it != others_.end() ? it->second : 0.0;
}

std::map<int, double> TokenTable::all() const {
    std::map<int, double> out(others_);
    for (std::size_t id = 0; id < direct_.size(); ++id)
        if (set_[id]) out.emplace(static_cast<int>(id), direct_[id]);
    return out;
}

int32_t Sim::Impl::calculator_checked(const char *code, FLOAT64 *f, int32_t *i, const char **s) {
    if (!caller("execute_calculator_code", true)) return 0;
    return calculator_answer(calculator_value(code), f, i, s);
}

// The modules ask the same few expressions at every update: each text's parse (the variable it
// names, and the value found for it) is remembered. The parse is found first by the text's
// address; the text there is compared in full, so a module that rewrites or frees its text finds
// the parse of what the text says now.
const SimValue &Sim::Impl::calculator_value(const char *code) {
    CalculatorHint &hint = calculator_hint(code);
    CalculatorParse *parse = hint.parse;
    if (!code || hint.code != code || !hint.still_says(code)) {
        const std::string_view text = code ? std::string_view(code) : std::string_view();
        auto it = calculator_parses_.find(text);
        if (it == calculator_parses_.end()) {
            it = calculator_parses_
                     .emplace(std::string(text), CalculatorParse{nullptr, std::string(calculator_variable(text))})
                     .first;
            it->second.code = &it->first;  // a node's key stays where it is
            auto v = sim_.find(it->second.variable);
            if (v != sim_.end()) it->second.value = &v->second;
        }
        parse = &it->second;
        if (code) hint = CalculatorHint{code, parse, parse->value};
    }
    return *parse->value;
}

// A simulator text is kept once however often it is set: a module may hold any text it was
// answered for the Sim's life.
const std::string *Sim::Impl::intern(std::string text) { return &*texts_.insert(std::move(text)).first; }

void Sim::Impl::set_sim_value(std::string_view name, double number, const std::string *text, bool is_text) {
    SimValue v;
    v.is_text = is_text;
    if (is_text) {
        v.text = text;
        // A text asked for as a number reads as the number it spells, else 0.
        char *end = nullptr;
        const double d = std::strtod(text->c_str(), &end);
        v.number = end != text->c_str() ? d : 0.0;
    } else {
        v.number = number;
        v.text = intern(fmt::format("{}", number));
    }
    v.integer = frame::truncate(v.number);
    auto it = sim_.find(name);
    if (it != sim_.end()) {
        it->second = v;  // the same node: remembered parses keep pointing at it
        return;
    }
    const SimValue &added = sim_.emplace(std::string(name), v).first->second;
    for (auto &[code, parse] : calculator_parses_)
        if (parse.variable == name) parse.value = &added;
    for (CalculatorHint &hint : calculator_hints_)
        if (hint.parse) hint.value = hint.parse->value;
}

}  // namespace crew
