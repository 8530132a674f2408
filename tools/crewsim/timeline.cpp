/*
 * Collects flight samples and renders them, with the voices, as one SVG string. add() keeps the
 * samples in rising update order and calls thin() when the store is full; svg() relies on that
 * order for its phase bands and curves. Everything drawn against time goes through one mapping,
 * x_of, so bands, axis marks, curves and voice marks line up. SVG paints in document order, so the
 * bands must be emitted before the axes and curves that lie on them. write() hands the finished
 * string to an output file and commits it only if the write succeeded.
 */
#include "timeline.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <tuple>

#include "crew_voice.hpp"
#include "phases.hpp"

namespace crew::scenario {

namespace {

// Text inside SVG: the five characters XML reserves.
std::string xml(std::string_view s) {
    // A single pass over the input, so the ampersand of an entity just added is not escaped again.
    // Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Picked by lane number modulo the array's size, so an eleventh speaker gets the first one's
// colour again. The red that svg() gives overlapping voices is not in the list.
constexpr const char *kLaneColours[] = {"#3b6ea8", "#4f9a5e", "#a8743b", "#7a4fa0", "#3b9aa8",
                                        "#a83b6e", "#6e8a2f", "#8a6e2f", "#2f6e8a", "#5e5e5e"};
constexpr const char *kBandColours[] = {"#eef2f7", "#f7f3ea"};

}  // namespace

std::string phase_name(int32_t p) {
    // A number without an entry still gets a label: 99 would become "PHASE 99".
    const PhaseName *n = find_phase(p);
    return n ? std::string(n->band) : fmt::format("PHASE {}", p);
}

void Timeline::add(const TimelineSample &s) {
    if (!samples_.empty()) {
        const TimelineSample &last = samples_.back();
        // An equal or older update is dropped, so updates strictly rise and the first sample of an
        // update wins.
        if (last.update >= s.update) return;
        // The stride does not apply when the phase changes, so a band starts at its true update.
        // With a stride of 4 and the last sample at 100, update 103 is dropped in the same phase
        // but kept in a new one.
        if (s.phase == last.phase && s.update - last.update < stride_) return;
    }
    samples_.push_back(s);
    if (samples_.size() >= kMaxSamples) thin();
}

void Timeline::thin() {
    // add() uses the doubled stride from here on, so later samples arrive about as sparsely as the
    // thinned ones.
    stride_ *= 2;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        // Compacts in place: kept never passes i, so samples_[i - 1] still holds its original
        // value when compared. Of eight samples in one phase, indices 0, 2, 4, 6 and 7 stay, 7
        // being the last.
        const bool starts_phase = i == 0 || samples_[i].phase != samples_[i - 1].phase;
        if (starts_phase || i % 2 == 0 || i + 1 == samples_.size()) samples_[kept++] = samples_[i];
    }
    samples_.resize(kept);
}

// `rate` must be positive: seconds come from dividing by it, and the axis loop advances by a
// multiple of it.
std::string Timeline::svg(const VoiceLog &voices, int64_t updates, int rate) const {
    const auto &all = voices.voices();
    // Lanes: one per speaker, in the order each first spoke.
    std::vector<std::string> lanes;
    for (const auto &v : all)
        if (std::find(lanes.begin(), lanes.end(), v.module) == lanes.end()) lanes.push_back(v.module);

    // In pixels. The plot is 1600 wide, the chart runs from y 74 to 314 and the lanes start at
    // 350; three lanes make the picture 460 high.
    constexpr double kLeft = 130, kRight = 70, kWidth = 1800, kTop = 40, kBands = 34, kChart = 240, kLane = 20;
    const double plot_w = kWidth - kLeft - kRight;
    const double chart_top = kTop + kBands, chart_bottom = chart_top + kChart;
    const double lanes_top = chart_bottom + 36;
    const double height = lanes_top + kLane * static_cast<double>(std::max<std::size_t>(lanes.size(), 1)) + 50;
    // At least 1, so x_of never divides by zero on an empty run. At 36000 updates, update 18000
    // falls at 130 + 1600 / 2 = 930.
    const double span = static_cast<double>(std::max<int64_t>(updates, 1));
    auto x_of = [&](int64_t u) { return kLeft + plot_w * static_cast<double>(u) / span; };

    double max_alt = 1000, max_speed = 100;
    for (const TimelineSample &s : samples_) {
        max_alt = std::max(max_alt, s.altitude);
        max_speed = std::max(max_speed, s.speed);
    }
    // Rounds the scale up to a full step: 31200 ft gives 35000, and 287 kt gives 300 below. The
    // starting values keep both tops above zero, which the curves divide by.
    max_alt = std::ceil(max_alt / 5000.0) * 5000.0;
    max_speed = std::ceil(max_speed / 50.0) * 50.0;

    std::string out;
    out += fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.0f}\" height=\"{:.0f}\" viewBox=\"0 0 {:.0f} {:.0f}\" "
        "font-family=\"sans-serif\" font-size=\"11\">\n",
        kWidth, height, kWidth, height);
    out += fmt::format("<rect width=\"{:.0f}\" height=\"{:.0f}\" fill=\"white\"/>\n", kWidth, height);
    out += fmt::format(
        "<text x=\"{:.0f}\" y=\"22\" font-size=\"15\" font-weight=\"bold\">The flight: altitude and speed, the "
        "crew's phases, and every voice on its speaker's lane</text>\n",
        kLeft);

    // Phase bands, behind the chart, each labelled where it is wide enough.
    std::size_t band = 0;
    for (std::size_t i = 0; i < samples_.size();) {
        std::size_t j = i;
        while (j < samples_.size() && samples_[j].phase == samples_[i].phase) ++j;
        // A band ends where the next phase's first sample lies, so neighbours meet without a gap;
        // the last band runs to the end of the run.
        const int64_t from = samples_[i].update, to = j < samples_.size() ? samples_[j].update : updates;
        const double x0 = x_of(from), x1 = x_of(to);
        const std::string name = phase_name(samples_[i].phase);
        out += fmt::format(
            "<g><title>{} ({:.0f} s to {:.0f} s)</title><rect x=\"{:.1f}\" y=\"{:.0f}\" width=\"{:.1f}\" "
            "height=\"{:.0f}\" fill=\"{}\"/>",
            xml(name), static_cast<double>(from) / rate, static_cast<double>(to) / rate, x0, kTop,
            std::max(x1 - x0, 0.5), chart_bottom - kTop, kBandColours[band % 2]);
        // Allows about 6.5 pixels a character: a six-letter name needs more than 39. A narrower
        // band shows the phase number in small type, and one of 12 pixels or less has just its
        // tooltip.
        if (x1 - x0 > 6.5 * static_cast<double>(name.size()))
            out += fmt::format("<text x=\"{:.1f}\" y=\"{:.0f}\" fill=\"#555\">{}</text>", x0 + 3, kTop + 14, xml(name));
        else if (x1 - x0 > 12)
            out += fmt::format("<text x=\"{:.1f}\" y=\"{:.0f}\" fill=\"#555\" font-size=\"8\">{}</text>", x0 + 1,
                               kTop + 28, samples_[i].phase);
        out += "</g>\n";
        ++band;
        i = j;
    }

    // Axes: time along the bottom of the chart, altitude on the left, speed on the right.
    out += fmt::format("<line x1=\"{:.0f}\" y1=\"{:.0f}\" x2=\"{:.0f}\" y2=\"{:.0f}\" stroke=\"#999\"/>\n", kLeft,
                       chart_bottom, kLeft + plot_w, chart_bottom);
    const int64_t minute = static_cast<int64_t>(rate) * 60;
    // Keeps the time labels from crowding: a 45-minute run is marked every 5 minutes, a 90-minute
    // run every 10.
    const int64_t step = updates > 60 * minute ? 10 * minute : updates > 20 * minute ? 5 * minute : minute;
    for (int64_t u = 0; u <= updates; u += step) {
        out += fmt::format(
            "<line x1=\"{0:.1f}\" y1=\"{1:.0f}\" x2=\"{0:.1f}\" y2=\"{2:.0f}\" stroke=\"#ccc\"/><text x=\"{0:.1f}\" "
            "y=\"{3:.0f}\" text-anchor=\"middle\" fill=\"#555\">{4} min</text>\n",
            x_of(u), chart_top, chart_bottom + 4, chart_bottom + 16, u / minute);
    }
    for (int i = 0; i <= 4; ++i) {
        const double y = chart_bottom - kChart * i / 4.0;
        out += fmt::format(
            "<text x=\"{:.0f}\" y=\"{:.1f}\" text-anchor=\"end\" fill=\"#1f4e8c\">{:.0f} ft</text><text x=\"{:.0f}\" "
            "y=\"{:.1f}\" fill=\"#c05a00\">{:.0f} kt</text>\n",
            kLeft - 6, y + 4, max_alt * i / 4.0, kLeft + plot_w + 6, y + 4, max_speed * i / 4.0);
    }

    // Altitude and speed: one point per pixel column is all the picture can show.
    auto polyline = [&](auto value, double top, const char *colour) {
        std::string points;
        int last_column = -1;
        for (const TimelineSample &s : samples_) {
            const int column = static_cast<int>(x_of(s.update));
            // The last sample is drawn even when its column is already taken, so the curve reaches
            // the end of the data.
            if (column == last_column && &s != &samples_.back()) continue;
            last_column = column;
            points += fmt::format("{:.1f},{:.1f} ", x_of(s.update), chart_bottom - kChart * value(s) / top);
        }
        if (!points.empty()) points.pop_back();
        return fmt::format("<polyline fill=\"none\" stroke=\"{}\" stroke-width=\"1.6\" points=\"{}\"/>\n", colour,
                           points);
    };
    out += polyline([](const TimelineSample &s) { return s.altitude; }, max_alt, "#1f4e8c");
    out += polyline([](const TimelineSample &s) { return s.speed; }, max_speed, "#c05a00");
    out += fmt::format(
        "<text x=\"{:.0f}\" y=\"{:.0f}\" fill=\"#1f4e8c\">altitude</text><text x=\"{:.0f}\" y=\"{:.0f}\" "
        "fill=\"#c05a00\">speed</text>\n",
        kLeft + 4, chart_top + 12, kLeft + 64, chart_top + 12);

    // The voices: one lane per speaker; a voice that started over another one is red and raised.
    std::map<std::tuple<int64_t, std::string, std::string>, int> over;
    // Keyed by start update, speaker and started file, the same three values the voice loop below
    // looks up. Other kinds of overlap are left out.
    for (const Overlap &o : voices.overlaps())
        if (o.what == Overlap::What::Over) ++over[{o.update, o.module, o.started}];
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const double y = lanes_top + kLane * static_cast<double>(i);
        out += fmt::format(
            "<text x=\"{:.0f}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text><line x1=\"{:.0f}\" y1=\"{:.1f}\" "
            "x2=\"{:.0f}\" y2=\"{:.1f}\" stroke=\"#eee\"/>\n",
            kLeft - 6, y + 13, xml(lanes[i].empty() ? "host" : lanes[i]), kLeft, y + 10, kLeft + plot_w, y + 10);
    }
    for (const auto &v : all) {
        // Must come before the lookup, which reads the first segment. Such a voice still has its
        // lane, since lanes are built from all voices.
        if (v.segments.empty()) continue;
        const auto lane = static_cast<std::size_t>(std::find(lanes.begin(), lanes.end(), v.module) - lanes.begin());
        const double y = lanes_top + kLane * static_cast<double>(lane);
        const bool is_over = over.count({v.start, v.module, v.segments.front().path}) > 0;
        std::string files;
        for (const auto &s : v.segments) files += (files.empty() ? "" : ", ") + short_path(s.path);
        // An end earlier than the start counts as the start, and the mark is then drawn one pixel
        // wide.
        const double x0 = x_of(v.start), x1 = x_of(std::max(v.end, v.start));
        out += fmt::format(
            "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.0f}\" fill=\"{}\"{}><title>{:.1f} s {}: "
            "{}{}</title></rect>\n",
            x0, y + (is_over ? 1 : 4), std::max(x1 - x0, 1.0), is_over ? 16.0 : 12.0,
            is_over ? "#d62728" : kLaneColours[lane % std::size(kLaneColours)],
            is_over ? " stroke=\"#7a0000\" stroke-width=\"0.8\"" : "", static_cast<double>(v.start) / rate,
            xml(v.module), xml(files), is_over ? " (over another voice)" : "");
    }
    out += fmt::format(
        "<text x=\"{:.0f}\" y=\"{:.0f}\" fill=\"#555\">Each mark is a voice: a file played alone or a group's files "
        "one after another; red marks started while another voice still played.</text>\n",
        kLeft, height - 16);
    out += "</svg>\n";
    return out;
}

bool Timeline::write(files::OutputFile &out, const VoiceLog &voices, int64_t updates, int rate,
                     std::string &error) const {
    // The short circuit matters: after a failed write, commit() is not called, and the error is
    // read from `out` in either case.
    if (out.write(svg(voices, updates, rate)) && out.commit()) return true;
    error = out.error();
    return false;
}

}  // namespace crew::scenario
