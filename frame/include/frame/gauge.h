/* The gauge ABI between a panel host and a gauge module: plain C, compiled as C and as C++.
 *
 * A module exports exactly three symbols: `Linkage` (its module record), `ImportTable` (which the
 * host fills with its panel-services table before delivering any service) and `MouseAreaNames`
 * (one name per clickable child rectangle, for test beds; the simulator ignores it).
 * Every callback below is called on the host's one panel thread, one at a time. */
#ifndef FRAME_GAUGE_H
#define FRAME_GAUGE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define GAUGE_EXPORT __declspec(dllexport)
#else
#define GAUGE_EXPORT __attribute__((visibility("default")))
#endif

/* The calling convention of every callback and service that crosses the module boundary: the
 * simulator's 32-bit Windows interface is stdcall throughout (the callee pops its arguments).
 * Every function a module hands to the host (gauge callback, element callbacks, mouse handlers,
 * gauge routines) is declared with it. Elsewhere there is only one convention, so it is empty. */
#if defined(_WIN32) && defined(__i386__)
#define GAUGE_CALL __stdcall
#else
#define GAUGE_CALL
#endif

typedef double FLOAT64;

enum {
    GAUGE_MODULE_ID = 0x13,              /* module record id the host accepts */
    GAUGE_LINK_VERSION_PANEL = 0x800,    /* link version of a panel module */
    GAUGE_LINK_VERSION_BACKGROUND = 0x900, /* link version of a background module */
    GAUGE_HEADER_VERSION = 800,          /* gauge header layout version (0x320) */
    GAUGE_IMPORT_PANELS = 0x0F           /* import-table id of the panel-services table */
};

/* Service ids delivered to the gauge callback. Modules act on the PRE_ ones they name and ignore
 * all others. */
enum {
    PRE_QUERY = 0,
    POST_QUERY = 1,
    PRE_INSTALL = 2,
    POST_INSTALL = 3,
    PRE_INITIALIZE = 4,
    POST_INITIALIZE = 5,
    PRE_UPDATE = 6,
    POST_UPDATE = 7,
    PRE_GENERATE = 8,
    POST_GENERATE = 9,
    PRE_DRAW = 10,
    POST_DRAW = 11,
    PRE_KILL = 12,
    POST_KILL = 13
};

/* Mouse event flags: on a rectangle, the events it wants; to a handler, the event that happened. */
#define MOUSE_LEFTSINGLE 0x20000000u
#define MOUSE_RIGHTSINGLE 0x80000000u
#define MOUSE_LEFTRELEASE 0x00020000u
#define MOUSE_STEP_HINT 0x00200000u /* carried by value selectors; no handler tests it */
#define MOUSE_TWO_WAY 0xA0000000u   /* left and right single click */
#define MOUSE_SELECTOR 0xA0200000u  /* value selector */

/* Image flags of an element. The system changes only HIDDEN and USE_BRIGHT. */
#define IMAGE_USE_BRIGHT 0x00000004u
#define IMAGE_HIDDEN 0x40000000u
#define IMAGE_FLAGS_AT_LOAD 0x00000083u

/* Named variables are registered with this type (32-bit signed integer). */
#define GAUGE_VAR_TYPE_INT32 19

/* The host's variable record, for token variables (id set, refreshed by lookup_var) and for named
 * variables (id 0, var_ptr bound by initialize_var_by_name). */
typedef struct MODULE_VAR {
    int32_t id;        /* token variable id; 0 for a named variable */
    void *var_ptr;     /* named variable: the registered 32-bit integer */
    int32_t var_type;  /* type of the value, as the host sets it */
    FLOAT64 var_value; /* current value (token variables) */
    FLOAT64 var_old;   /* value before the last refresh */
} MODULE_VAR;

typedef struct PIXPOINT {
    int32_t x; /* gauge pixels from the left of the face */
    int32_t y; /* gauge pixels from the top of the face */
} PIXPOINT;

typedef struct PIXBOX {
    int32_t x, y, w, h; /* gauge pixels */
} PIXBOX;

typedef struct GAUGEHDR GAUGEHDR;
typedef struct ELEMENT_HEADER ELEMENT_HEADER;

enum {
    ELEMENT_TYPE_STATIC_IMAGE = 0,
    ELEMENT_TYPE_STRING = 2,
    ELEMENT_TYPE_SLIDER = 3,
    ELEMENT_TYPE_ICON = 4
};

/* The part every element record starts with. */
struct ELEMENT_HEADER {
    int32_t element_type;          /* ELEMENT_TYPE_* */
    int32_t resource_id;           /* bitmap resource id; -1 for strings */
    PIXPOINT position;             /* top-left in gauge pixels */
    GAUGEHDR *gauge_header;        /* the gauge this element belongs to */
    ELEMENT_HEADER **next_element; /* null-terminated list of children, or null */
    uint32_t image_flags;          /* IMAGE_* bits; IMAGE_FLAGS_AT_LOAD at load */
};

typedef struct ELEMENT_STATIC_IMAGE {
    ELEMENT_HEADER header;
} ELEMENT_STATIC_IMAGE;

typedef struct ELEMENT_SLIDER ELEMENT_SLIDER;
struct ELEMENT_SLIDER {
    ELEMENT_HEADER header;
    MODULE_VAR source_x;                         /* empty (id 0, value 0) */
    MODULE_VAR source_y;                         /* empty (id 0, value 0) */
    FLOAT64 (*update_x)(ELEMENT_SLIDER *slider); /* each update: returns the x position */
    FLOAT64 (*update_y)(ELEMENT_SLIDER *slider); /* each update: returns the y position */
};

typedef struct ELEMENT_STRING ELEMENT_STRING;
struct ELEMENT_STRING {
    ELEMENT_HEADER header;
    MODULE_VAR source[3];                       /* source values; source[0] is formatted by logic strings */
    PIXPOINT box;                               /* text box width (x) and height (y) */
    uint32_t fg_color;                          /* Windows colour value 0x00BBGGRR */
    const char *font_name;                      /* face name */
    int32_t font_height;                        /* text height */
    int32_t font_weight;                        /* 100 thin .. 400 normal */
    uint32_t draw_flags;                        /* text-drawing settings, the same in every string */
    uint32_t max_string_length;                 /* capacity of string, not counting the terminator */
    char *string;                               /* text buffer, provided by the host before any update */
    FLOAT64 (*update)(ELEMENT_STRING *element); /* each update: writes string, returns 0.0 */
};

typedef struct ELEMENT_ICON ELEMENT_ICON;
struct ELEMENT_ICON {
    ELEMENT_HEADER header;                    /* resource_id is the first of the consecutive images */
    int32_t image_count;                      /* number of consecutive images (4 for a lamp) */
    int32_t shown_image;                      /* module-owned: the image the callback last chose */
    FLOAT64 (*update)(ELEMENT_ICON *element); /* each update: returns the index of the image to show */
};

/* Mouse rectangle kinds. */
enum {
    MOUSE_RECT_EOL = 0,    /* end of list */
    MOUSE_RECT_PARENT = 1, /* parent area */
    MOUSE_RECT_CHILD = 2,  /* clickable child area */
    MOUSE_RECT_END_PARENT = 3
};
enum { CURSOR_NONE = -1, CURSOR_HAND = 5 };

typedef int32_t (*MOUSE_FUNCTION)(PIXPOINT *point, uint32_t event_flags);

typedef struct MOUSERECT {
    int32_t rect_type;             /* MOUSE_RECT_* */
    PIXBOX box;                    /* gauge pixels */
    int32_t cursor;                /* CURSOR_* */
    int32_t help_id;               /* 0 */
    uint32_t event_flags;          /* events the area wants (MOUSE_*) */
    int32_t event_id;              /* 0 */
    MOUSE_FUNCTION mouse_function; /* handler for children; called with the event that happened */
    void *api_data;                /* 0 */
} MOUSERECT;

typedef void (*GAUGE_CALLBACK)(GAUGEHDR *gauge, int32_t service_id, uint32_t extra_data);

/* Gauge header. The system fills only the fields marked "module"; the rest stay zero. */
struct GAUGEHDR {
    uint32_t gauge_header_version;     /* module: GAUGE_HEADER_VERSION */
    const char *gauge_name;            /* module: the module's name */
    ELEMENT_HEADER **elements_list;    /* module: points at one pointer to the root element */
    void (*query_routine)(void);       /* module (background only): forwards to element_list_query */
    void (*install_routine)(int32_t);  /* module (background only): forwards to element_list_install */
    void (*initialize_routine)(void);  /* module (background only): element_list_initialize */
    void (*update_routine)(void);      /* module (background only): element_list_update */
    void (*generate_routine)(int32_t); /* module (background only): element_list_generate */
    void (*draw_routine)(void);        /* module (background only): element_list_plot */
    void (*kill_routine)(void);        /* module (background only): element_list_kill */
    uint32_t size_x_mm;                /* module: 100 */
    uint32_t size_y_mm;                /* zero */
    MOUSERECT *mouse_rect;             /* module: the first mouse rectangle record */
    GAUGE_CALLBACK gauge_callback;     /* module: the service dispatcher */
    uint32_t user_data;                /* zero */
    void *reserved[4];                 /* zero; the host's own */
};

/* The panel-services table the host hands over through ImportTable. All operations are called
 * on the panel thread, from PRE_INSTALL on. */
typedef struct PANELS {
    uint32_t version; /* host's table version */
    void (*trigger_key_event)(uint32_t event_id, uint32_t value);
    int32_t (*register_var_by_name)(void *var, int32_t var_type, const char *name);
    void (*unregister_var_by_name)(const char *name);
    /* binds var->var_ptr to the registered integer; leaves it null for an unknown name */
    void (*initialize_var_by_name)(MODULE_VAR *var, const char *name);
    /* refreshes var->var_value from token variable var->id */
    void (*lookup_var)(MODULE_VAR *var);
    /* evaluates code; the one non-null output receives the result (text: a host-owned string) */
    int32_t (*execute_calculator_code)(const char *code, FLOAT64 *fvalue, int32_t *ivalue, const char **svalue);
    int32_t (*is_panel_window_visible_ident)(uint32_t panel_id);
    void (*element_list_query)(ELEMENT_HEADER *element);
    void (*element_list_install)(ELEMENT_HEADER *element, int32_t resource_file);
    void (*element_list_initialize)(ELEMENT_HEADER *element);
    void (*element_list_update)(ELEMENT_HEADER *element);
    void (*element_list_generate)(ELEMENT_HEADER *element, int32_t generate_phase);
    void (*element_list_plot)(ELEMENT_HEADER *element);
    void (*element_list_erase)(ELEMENT_HEADER *element);
    void (*element_list_kill)(ELEMENT_HEADER *element);
} PANELS;

typedef struct IMPORT_ENTRY {
    int32_t id;  /* GAUGE_IMPORT_PANELS, or 0 at the end */
    void *table; /* filled by the host */
} IMPORT_ENTRY;

typedef struct GAUGE_IMPORT_TABLE {
    IMPORT_ENTRY panels; /* id GAUGE_IMPORT_PANELS, table PANELS*, null as shipped */
    IMPORT_ENTRY end;    /* id 0, null */
} GAUGE_IMPORT_TABLE;

typedef struct MODULE_LINKAGE {
    int32_t module_id;          /* GAUGE_MODULE_ID */
    void (*module_init)(void);  /* does nothing */
    void (*module_deinit)(void);/* does nothing */
    uint32_t flags;             /* 0 */
    uint32_t module_priority;   /* 0 */
    uint32_t module_version;    /* link version: GAUGE_LINK_VERSION_* */
    GAUGEHDR *gauge_table[2];   /* the one gauge header, then null */
} MODULE_LINKAGE;

#ifdef __cplusplus
}
#endif

#endif
