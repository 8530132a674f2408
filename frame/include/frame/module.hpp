// The exported records of a module: its module record and import table, and the forwarding gauge
// routines of a background module. The records are defined in the module's own source (through the
// macros below) so that they are the module's exports; the frame only refers to them.
#pragma once

#include "frame/gauge.h"
#include "frame/host_ops.hpp"

extern "C" GAUGE_EXPORT MODULE_LINKAGE Linkage;
extern "C" GAUGE_EXPORT GAUGE_IMPORT_TABLE ImportTable;

namespace frame {

// Gauge routines of a background module: each forwards to the host's element-list service of the
// same kind on the root element (the first element of the module record's gauge).
void GAUGE_CALL background_query();
void GAUGE_CALL background_install(void *resource_file);
void GAUGE_CALL background_initialize();
void GAUGE_CALL background_update();
void GAUGE_CALL background_generate(uint32_t phase);
void GAUGE_CALL background_draw();
void GAUGE_CALL background_kill();

// The module record's init and deinit routines. A panel host may call them around the module's
// life, so they exist; the module has nothing to do there (its state starts zero at load).
inline void GAUGE_CALL module_init() {}
inline void GAUGE_CALL module_deinit() {}

constexpr MODULE_LINKAGE linkage(GAUGEHDR *gauge, uint32_t link_version) {
    return MODULE_LINKAGE{GAUGE_MODULE_ID, &module_init, &module_deinit, 0, 0, link_version, {gauge, nullptr}};
}

// A gauge header as the system fills it: version, name, element list, size 100, mouse rectangles and
// callback; every other field zero. The seven routines are null in a panel gauge.
constexpr GAUGEHDR panel_gauge(const char *name, ELEMENT_HEADER **elements, MOUSERECT *rects, GAUGE_CALLBACK callback) {
    GAUGEHDR h{};
    h.gauge_header_version = GAUGE_HEADER_VERSION;
    h.gauge_name = name;
    h.elements_list = elements;
    h.size_x_mm = 100;
    h.mouse_rect = rects;
    h.gauge_callback = callback;
    return h;
}

// A background gauge's header: a panel gauge's, with the seven forwarding routines.
constexpr GAUGEHDR background_gauge(const char *name, ELEMENT_HEADER **elements, MOUSERECT *rects,
                                    GAUGE_CALLBACK callback) {
    GAUGEHDR h = panel_gauge(name, elements, rects, callback);
    h.query_routine = &background_query;
    h.install_routine = &background_install;
    h.initialize_routine = &background_initialize;
    h.update_routine = &background_update;
    h.generate_routine = &background_generate;
    h.draw_routine = &background_draw;
    h.kill_routine = &background_kill;
    return h;
}

}  // namespace frame

// Defines the exported module record (for one gauge header) and the import table, shipped with a
// null panel-services pointer that the host fills in.
#define FRAME_MODULE_RECORDS(gauge_header, link_version)                                          \
    extern "C" {                                                                                  \
    GAUGE_EXPORT GAUGE_IMPORT_TABLE ImportTable = {{GAUGE_IMPORT_PANELS, nullptr}, {0, nullptr}}; \
    GAUGE_EXPORT MODULE_LINKAGE Linkage = frame::linkage(&(gauge_header), link_version);          \
    }
#define FRAME_PANEL_MODULE(gauge_header) FRAME_MODULE_RECORDS(gauge_header, GAUGE_LINK_VERSION_PANEL)
#define FRAME_BACKGROUND_MODULE(gauge_header) FRAME_MODULE_RECORDS(gauge_header, GAUGE_LINK_VERSION_BACKGROUND)

// The whole record block of a background module, at global scope after its gauge callback: the
// day face as its only element, no mouse areas, the gauge header whose routines forward to the
// host, the module records and an empty list of area names.
//
//   FRAME_BACKGROUND_GAUGE("simvars", 0x1000, &gauge_callback);
#define FRAME_BACKGROUND_GAUGE(name, face_resource, callback)                               \
    namespace frame_background_records {                                                    \
    extern GAUGEHDR gauge;                                                                  \
    ELEMENT_STATIC_IMAGE face = frame::static_image(&gauge, face_resource, nullptr);        \
    ELEMENT_HEADER *elements[] = {&face.header};                                            \
    constinit std::array mouse_rects = frame::kNoMouseAreas;                                \
    GAUGEHDR gauge = frame::background_gauge(name, elements, mouse_rects.data(), callback); \
    }                                                                                       \
    FRAME_BACKGROUND_MODULE(frame_background_records::gauge);                               \
    FRAME_EXPORT_NO_MOUSE_AREA_NAMES()
