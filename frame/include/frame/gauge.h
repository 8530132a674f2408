/* The gauge interface between the simulator's panel system and a gauge module, in the simulator's
 * own 32-bit layout: plain C, compiled as C and as C++.
 *
 * A module exports exactly three symbols: `Linkage` (its module record), `ImportTable` (which the
 * host fills with its panel-services table before delivering any service) and `MouseAreaNames`
 * (one name per clickable child rectangle, for test beds; the simulator ignores it).
 *
 * On 32-bit Windows every record below has the simulator's size and offsets (checked field by
 * field in tests/frame/gauge_layout_check.c and .cpp). Elsewhere the same records keep the same
 * fields in the same order, only with wider pointers, so the replacement host and the modules
 * share them.
 * Every callback is called on the host's one panel thread, one at a time. */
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
#if defined(_WIN32) && !defined(_WIN64)
#define GAUGE_CALL __stdcall
#else
#define GAUGE_CALL
#endif

typedef double FLOAT64;

enum {
    GAUGE_MODULE_ID = 0x13,                /* module record id the host accepts */
    GAUGE_LINK_VERSION_PANEL = 0x800,      /* link version of a panel module */
    GAUGE_LINK_VERSION_BACKGROUND = 0x900, /* link version of a background module */
    GAUGE_HEADER_VERSION = 800,            /* gauge header layout version (0x320) */
    GAUGE_IMPORT_PANELS = 0x0F             /* import-table id of the panel-services table */
};

/* Service ids delivered to the gauge callback. Modules act on the PRE_ ones they name and ignore
 * all others. */
enum {
    PRE_QUERY = 0,
    POST_QUERY = 1,
    PRE_INSTALL = 2, /* extra data: the resource file handle */
    POST_INSTALL = 3,
    PRE_INITIALIZE = 4,
    POST_INITIALIZE = 5,
    PRE_UPDATE = 6,
    POST_UPDATE = 7,
    PRE_GENERATE = 8, /* extra data: the generate phase */
    POST_GENERATE = 9,
    PRE_DRAW = 10,
    POST_DRAW = 11,
    PRE_KILL = 12,
    POST_KILL = 13,
    PANEL_SERVICE_CONNECT_TO_WINDOW = 14, /* extra data: the panel window */
    PANEL_SERVICE_DISCONNECT = 15,        /* extra data: the panel window */
    PANEL_SERVICE_PANEL_OPEN = 16,
    PANEL_SERVICE_PANEL_CLOSE = 17
};

/* Mouse event flags: on a rectangle, the events it wants; to a handler, the event that happened. */
#define MOUSE_LEFTSINGLE 0x20000000u
#define MOUSE_RIGHTSINGLE 0x80000000u
#define MOUSE_LEFTRELEASE 0x00020000u
#define MOUSE_STEP_HINT 0x00200000u /* down-repeat: carried by value selectors, tested by no handler */
#define MOUSE_TWO_WAY 0xA0000000u   /* left and right single click */
#define MOUSE_SELECTOR 0xA0200000u  /* value selector */

/* Image flags of an element. The system changes only HIDDEN and USE_BRIGHT; at load it sets
 * use-transparency | use-erase | bilinear-colour. */
#define IMAGE_USE_BRIGHT 0x00000004u
#define IMAGE_HIDDEN 0x40000000u
#define IMAGE_FLAGS_AT_LOAD 0x00000083u

/* Variable types of the simulator's numbering (19 is its 32-bit unsigned type, 20 the signed one).
 * The system registers its signed 32-bit integers under 19, as it always has: the storage is the
 * same four bytes, and every reader in the system reads them as signed through the bound pointer. */
#define GAUGE_VAR_TYPE_UINT32 19
#define GAUGE_VAR_TYPE_SINT32 20

/* On 32-bit Windows everything from here is laid out under 4-byte packing, as the simulator
 * compiles its side: a double inside a record sits on a 4-byte boundary. A 64-bit build (the
 * replacement host's) keeps natural alignment, so that no 8-byte pointer sits misaligned; its
 * records differ from the simulator's in size anyway, never in the order of their fields. */
#if defined(_WIN32) && !defined(_WIN64)
#define GAUGE_PACKED_4 1
#pragma pack(push, 4)
#endif

typedef struct GAUGEHDR GAUGEHDR;
typedef struct ELEMENT_HEADER ELEMENT_HEADER;
typedef struct MOUSERECT MOUSERECT;

/* A variable's value, as the simulator keeps it: a number, or one of its 32-bit views, all at the
 * same address. The system reads only the number. */
typedef union VAR_VALUE {
    FLOAT64 number;
    int32_t boolean;
    int32_t enumeration;
    int32_t flags;
    void *pointer;
    uint32_t bcd;
    uint32_t octal;
} VAR_VALUE;

/* The host's variable record, for token variables (id set, refreshed by lookup_var) and for named
 * variables (id 0, var_ptr bound by initialize_var_by_name). */
typedef struct MODULE_VAR {
    int32_t id;       /* token variable id; 0 for a named variable */
    void *var_ptr;    /* named variable: the registered 32-bit integer */
    int32_t var_type; /* type of the value, as the host sets it */
    union {
        FLOAT64 var_value; /* current value (token variables) */
        VAR_VALUE value;   /* the same, with its 32-bit views */
    };
    union {
        FLOAT64 var_old;     /* value before the last refresh */
        VAR_VALUE old_value; /* the same, with its 32-bit views */
    };
} MODULE_VAR;

typedef struct PIXPOINT {
    int32_t x; /* gauge pixels from the left of the face */
    int32_t y; /* gauge pixels from the top of the face */
} PIXPOINT;

typedef struct PIXBOX {
    int32_t x, y, w, h; /* gauge pixels */
} PIXBOX;

/* The simulator's images of one element: all its own, zero in the record as shipped. */
typedef struct IMAGE_SET {
    void *final_image;  /* the simulator's */
    void *source_image; /* the simulator's */
    void *reserved[2];  /* zero */
} IMAGE_SET;

/* One entry of an element's failure list. The system lists no failures; the entry is declared only
 * so that the list pointer has its type. */
typedef struct FAILURE_RECORD {
    uint32_t words[3]; /* the simulator's failure key and action; never used here */
} FAILURE_RECORD;

/* A variable's source callback (always null here), and a slider's lag function (always null). */
typedef FLOAT64(GAUGE_CALL *SOURCE_VAR_CALLBACK)(MODULE_VAR *var);
typedef FLOAT64(GAUGE_CALL *LAG_FUNCTION)(FLOAT64 value);

enum {
    ELEMENT_TYPE_STATIC_IMAGE = 0,
    ELEMENT_TYPE_NEEDLE = 1, /* not used by the system */
    ELEMENT_TYPE_STRING = 2,
    ELEMENT_TYPE_SLIDER = 3,
    ELEMENT_TYPE_ICON = 4,
    ELEMENT_TYPE_MOVING_IMAGE = 5, /* not used by the system */
    ELEMENT_TYPE_SPRITE = 6        /* not used by the system */
};

/* The part every element record starts with. */
struct ELEMENT_HEADER {
    int32_t element_type;             /* ELEMENT_TYPE_* */
    int32_t resource_id;              /* bitmap resource id; -1 for strings */
    PIXPOINT position;                /* top-left in gauge pixels */
    PIXPOINT previous_position;       /* zero; the simulator's */
    PIXPOINT pivot;                   /* zero; only needles put their pivot here */
    GAUGEHDR *gauge_header;           /* the gauge this element belongs to */
    ELEMENT_HEADER *previous_element; /* null; the simulator links it */
    ELEMENT_HEADER **next_element;    /* null-terminated list of children, or null */
    FAILURE_RECORD *failures;         /* null: the system lists no failures */
    uint32_t image_flags;             /* IMAGE_* bits; IMAGE_FLAGS_AT_LOAD at load */
    int32_t special_flags;            /* zero (aircraft-special-instrumentation flags) */
    int32_t reserved;                 /* zero */
};

typedef struct ELEMENT_STATIC_IMAGE {
    ELEMENT_HEADER header; /* the only part the gauge sets */
    IMAGE_SET images;      /* the simulator's */
    void *save_buffer;     /* the simulator's */
    void *device_context;  /* the simulator's */
    void *bitmap;          /* the simulator's */
    void *reserved[2];     /* the simulator's */
} ELEMENT_STATIC_IMAGE;

typedef struct ELEMENT_SLIDER ELEMENT_SLIDER;
typedef FLOAT64(GAUGE_CALL *SLIDER_CALLBACK)(ELEMENT_SLIDER *slider);
struct ELEMENT_SLIDER {
    ELEMENT_HEADER header;
    MODULE_VAR source_x;                   /* empty (id 0, value 0) */
    SOURCE_VAR_CALLBACK source_x_callback; /* null */
    FLOAT64 scale_x;                       /* source to pixels */
    LAG_FUNCTION lag_x;                    /* null */
    MODULE_VAR source_y;                   /* empty (id 0, value 0) */
    SOURCE_VAR_CALLBACK source_y_callback; /* null */
    FLOAT64 scale_y;                       /* source to pixels */
    LAG_FUNCTION lag_y;                    /* null */
    IMAGE_SET images;                      /* zero; the simulator's */
    void *save_buffer;                     /* zero; the simulator's */
    SLIDER_CALLBACK update_x;              /* each update: returns the x position */
    SLIDER_CALLBACK update_y;              /* each update: returns the y position */
    FLOAT64 previous_x;                    /* zero; the simulator's */
    FLOAT64 previous_y;                    /* zero; the simulator's */
};

enum { STRING_FONT_NAME_SIZE = 32 }; /* the inline font name: at most 31 characters and a NUL */

typedef struct ELEMENT_STRING ELEMENT_STRING;
typedef FLOAT64(GAUGE_CALL *STRING_CALLBACK)(ELEMENT_STRING *element);
struct ELEMENT_STRING {
    ELEMENT_HEADER header;
    MODULE_VAR source[3];                    /* source values; source[0] is formatted by logic strings */
    FLOAT64 saved_source[3];                 /* zero; the simulator's */
    SOURCE_VAR_CALLBACK source_callback[3];  /* null */
    void(GAUGE_CALL *source_function)(void); /* null */
    char *string;                            /* text buffer, provided by the host before any update */
    char *previous_string;                   /* null; the simulator's */
    PIXPOINT box;                            /* text box width (x) and height (y) */
    void *string_image;                      /* null; the simulator's */
    void *save_buffer;                       /* null; the simulator's */
    uint32_t fg_color;                       /* Windows colour value 0x00BBGGRR */
    uint32_t bg_color;                       /* zero */
    uint32_t highlight_color;                /* zero */
    void *device_context;                    /* null; the simulator's drawing objects from here */
    void *font;                              /* null */
    void *reserved_gdi_1;                    /* null */
    void *bitmap;                            /* null */
    void *reserved_gdi_2;                    /* null */
    void *brush;                             /* null */
    void *reserved_gdi_3;                    /* null */
    char font_name[STRING_FONT_NAME_SIZE];   /* face name, NUL-terminated */
    int32_t font_weight;                     /* 100 thin .. 400 normal */
    uint8_t font_charset;                    /* zero (the default character set) */
    uint32_t draw_flags;                     /* text-drawing settings, the same in every string */
    uint16_t max_string_length;              /* capacity of string, not counting the terminator */
    uint16_t char_width;                     /* zero */
    int16_t selection_start;                 /* zero */
    int16_t selection_end;                   /* zero */
    void *highlight_list;                    /* null */
    int32_t saved_sequence;                  /* zero */
    int32_t font_height;                     /* character height: the text height in pixels */
    STRING_CALLBACK update;                  /* each update: writes string, returns 0.0 */
    int32_t use_user_color;                  /* zero */
    uint32_t user_color;                     /* zero */
};

/* How an icon turns its value into an image. */
enum { ICON_SWITCH_TYPE_SET_CUR_ICON = 0 }; /* the value is the image index (times scale, plus offset) */

typedef struct ELEMENT_ICON ELEMENT_ICON;
typedef FLOAT64(GAUGE_CALL *ICON_CALLBACK)(ELEMENT_ICON *element);
struct ELEMENT_ICON {
    ELEMENT_HEADER header;               /* resource_id is the first of the consecutive images */
    MODULE_VAR source;                   /* empty (id 0) */
    SOURCE_VAR_CALLBACK source_callback; /* null */
    int32_t switch_type;                 /* ICON_SWITCH_TYPE_SET_CUR_ICON */
    int32_t switch_count;                /* zero */
    FLOAT64 scale;                       /* value to image index: 1 */
    int32_t offset;                      /* added to the image index: 0 */
    int32_t image_count;                 /* number of consecutive images (4 for a lamp) */
    int32_t current_icon;                /* zero; the simulator's */
    int32_t destination_icon;            /* zero; the simulator's */
    void *icon_images;                   /* null; the simulator's */
    void *save_buffer;                   /* null; the simulator's */
    ICON_CALLBACK update;                /* each update: returns the index of the image to show */
    int32_t reserved;                    /* zero */
};

/* Mouse rectangle kinds. */
enum {
    MOUSE_RECT_EOL = 0,    /* end of list */
    MOUSE_RECT_PARENT = 1, /* parent area */
    MOUSE_RECT_CHILD = 2,  /* clickable child area */
    MOUSE_RECT_END_PARENT = 3,
    MOUSE_RECT_USER = 4 /* tooltip record; not used by the system */
};
enum { CURSOR_NONE = -1, CURSOR_HAND = 5 };

/* What a mouse handler's first argument really points to. The point comes first, so a handler may
 * read the argument as a plain point. */
typedef struct MOUSE_CLICK {
    PIXPOINT point;        /* the click, relative to the rectangle */
    GAUGEHDR *gauge;       /* the gauge whose rectangle was hit */
    MOUSERECT *rect;       /* the rectangle hit */
    PIXPOINT window_point; /* the click in the panel window's client area */
    void *reserved;        /* null */
} MOUSE_CLICK;

/* A mouse handler: called with the event that happened; returns 0. */
typedef int32_t(GAUGE_CALL *MOUSE_FUNCTION)(PIXPOINT *point, uint32_t event_flags);

struct MOUSERECT {
    int32_t rect_type;             /* MOUSE_RECT_* */
    PIXBOX box;                    /* gauge pixels */
    int32_t cursor;                /* CURSOR_* */
    int32_t help_id;               /* 0 */
    uint32_t event_flags;          /* events the area wants (MOUSE_*) */
    int32_t event_id;              /* 0: no key event is sent on a match */
    MOUSE_FUNCTION mouse_function; /* handler for children */
    void *api_data;                /* 0 */
};

typedef void(GAUGE_CALL *GAUGE_CALLBACK)(GAUGEHDR *gauge, int32_t service_id, uint32_t extra_data);

/* The seven gauge routines. */
typedef void(GAUGE_CALL *GAUGE_ROUTINE)(void);
typedef void(GAUGE_CALL *GAUGE_INSTALL_ROUTINE)(void *resource_file);
typedef void(GAUGE_CALL *GAUGE_GENERATE_ROUTINE)(uint32_t phase);

/* The simulator's five shared-cockpit callbacks at the end of the gauge header are plain cdecl.
 * The system leaves them null and never calls them, so their arguments are not spelled out. */
typedef void (*GAUGE_SHARED_COCKPIT_CALLBACK)(void);

typedef struct GAUGE_GUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} GAUGE_GUID;

/* Gauge header. The system fills only the fields marked "module"; the rest stay zero and belong to
 * the simulator. */
struct GAUGEHDR {
    uint32_t gauge_header_version;                   /* module: GAUGE_HEADER_VERSION */
    const char *gauge_name;                          /* module: the module's name */
    ELEMENT_HEADER **elements_list;                  /* module: points at one pointer to the root element */
    GAUGE_ROUTINE query_routine;                     /* module (background only): forwards to element_list_query */
    GAUGE_INSTALL_ROUTINE install_routine;           /* module (background only): element_list_install */
    GAUGE_ROUTINE initialize_routine;                /* module (background only): element_list_initialize */
    GAUGE_ROUTINE update_routine;                    /* module (background only): element_list_update */
    GAUGE_GENERATE_ROUTINE generate_routine;         /* module (background only): element_list_generate */
    GAUGE_ROUTINE draw_routine;                      /* module (background only): element_list_plot */
    GAUGE_ROUTINE kill_routine;                      /* module (background only): element_list_kill */
    void *reserved_1;                                /* zero */
    uint32_t size_x_mm;                              /* module: 100 */
    uint32_t size_y_mm;                              /* zero */
    float x_adjust;                                  /* zero */
    float y_adjust;                                  /* zero */
    void *reserved_2;                                /* zero */
    void *reserved_3;                                /* zero */
    PIXPOINT position;                               /* zero; the simulator's placement on the panel */
    void *reserved_4;                                /* zero */
    MOUSERECT *mouse_rect;                           /* module: the first mouse rectangle record */
    GAUGE_CALLBACK gauge_callback;                   /* module: the service dispatcher */
    uint32_t user_data;                              /* zero */
    const char *parameters;                          /* zero; the simulator's */
    const char *usage;                               /* zero */
    int32_t reserved_5;                              /* zero */
    void *reserved_6;                                /* zero */
    PIXPOINT size;                                   /* zero; the simulator's size on screen */
    FLOAT64 user_area[10];                           /* zero */
    uint32_t flags;                                  /* zero */
    void *reserved_7;                                /* zero */
    GAUGE_GUID guid;                                 /* zero */
    uint32_t key_id;                                 /* zero */
    GAUGE_SHARED_COCKPIT_CALLBACK shared_cockpit[5]; /* null */
    PIXPOINT original_position;                      /* zero; the simulator's */
};

/* Services without a use in the system whose arguments are not spelled out here. */
typedef void(GAUGE_CALL *UNUSED_SERVICE)(void);
/* The key-event handler of slots 80 and 81 is plain cdecl. */
typedef void (*GAUGE_KEY_EVENT_HANDLER)(uint32_t event_id, uint32_t data, void *user);

/* The panel-services table the host hands over through ImportTable: 86 slots in the simulator's
 * order. It opens with the simulator's own six-word linkage prefix; the slots the system does not
 * use stay declared, so that every used one sits at its place. The system calls only the slots
 * marked "used", on the panel thread, from PRE_INSTALL on; a host may leave every other one null. */
typedef struct PANELS {
    /* 0-5: the simulator's linkage prefix */
    int32_t module_id;
    void(GAUGE_CALL *module_init)(void);
    void(GAUGE_CALL *module_deinit)(void);
    uint32_t flags;
    uint32_t module_priority;
    uint32_t version; /* the host's own version */
    /* 6-10 */
    void *reserved_6, *reserved_7, *reserved_8, *reserved_9, *reserved_10;
    /* 11, used: 1 when that panel window is open */
    int32_t(GAUGE_CALL *is_panel_window_visible_ident)(uint32_t panel_id);
    /* 12 */
    int32_t(GAUGE_CALL *tooltip_units_getset)(int32_t action, int32_t type);
    /* 13-23 */
    void *reserved_13, *reserved_14, *reserved_15, *reserved_16, *reserved_17, *reserved_18, *reserved_19, *reserved_20,
        *reserved_21, *reserved_22, *reserved_23;
    /* 24-31, used by the background modules' gauge routines, on their root element */
    void(GAUGE_CALL *element_list_query)(ELEMENT_HEADER *element);
    void(GAUGE_CALL *element_list_install)(ELEMENT_HEADER *element, void *resource_file);
    void(GAUGE_CALL *element_list_initialize)(ELEMENT_HEADER *element);
    void(GAUGE_CALL *element_list_update)(ELEMENT_HEADER *element);
    void(GAUGE_CALL *element_list_generate)(ELEMENT_HEADER *element, uint32_t phase);
    void(GAUGE_CALL *element_list_plot)(ELEMENT_HEADER *element);
    void(GAUGE_CALL *element_list_erase)(ELEMENT_HEADER *element);
    void(GAUGE_CALL *element_list_kill)(ELEMENT_HEADER *element);
    /* 32-34 */
    void(GAUGE_CALL *mouse_list_install)(MOUSERECT *rects, GAUGEHDR *gauge, PIXPOINT *size);
    void(GAUGE_CALL *mouse_list_register)(MOUSERECT *rects, GAUGEHDR *gauge);
    void(GAUGE_CALL *mouse_list_unregister)(MOUSERECT *rects, GAUGEHDR *gauge);
    /* 35 */
    int32_t(GAUGE_CALL *panel_window_toggle)(uint32_t panel_id);
    /* 36, used: the simulator performs the event; returns an error code, 0 for none */
    uint32_t(GAUGE_CALL *trigger_key_event)(uint32_t event_id, uint32_t value);
    /* 37, used (simvars only): others can bind the integer by name */
    void(GAUGE_CALL *register_var_by_name)(void *var, int32_t var_type, const char *name);
    /* 38 */
    void(GAUGE_CALL *initialize_var)(MODULE_VAR *var);
    /* 39, used: binds var->var_ptr to the registered integer; leaves it null for an unknown name */
    void(GAUGE_CALL *initialize_var_by_name)(MODULE_VAR *var, const char *name);
    /* 40, used: refreshes var->var_value from token variable var->id */
    void(GAUGE_CALL *lookup_var)(MODULE_VAR *var);
    /* 41, used (simvars only): the name is withdrawn */
    void(GAUGE_CALL *unregister_var_by_name)(const char *name);
    /* 42 */
    void(GAUGE_CALL *unregister_all_named_vars)(void);
    /* 43-44 */
    void *reserved_43, *reserved_44;
    /* 45-46 */
    int32_t(GAUGE_CALL *panel_window_close_ident)(uint32_t panel_id);
    int32_t(GAUGE_CALL *panel_window_open_ident)(uint32_t panel_id);
    /* 47-50 */
    void(GAUGE_CALL *panel_window_toggle_hud_color)(void);
    void(GAUGE_CALL *panel_window_toggle_hud_units)(void);
    void(GAUGE_CALL *radio_stack_popup)(void);
    void(GAUGE_CALL *radio_stack_autoclose)(void);
    /* 51-56 */
    int32_t(GAUGE_CALL *check_named_variable)(const char *name);
    int32_t(GAUGE_CALL *register_named_variable)(const char *name);
    FLOAT64(GAUGE_CALL *get_named_variable_value)(int32_t id);
    FLOAT64(GAUGE_CALL *get_named_variable_typed_value)(int32_t id, int32_t units);
    void(GAUGE_CALL *set_named_variable_value)(int32_t id, FLOAT64 value);
    void(GAUGE_CALL *set_named_variable_typed_value)(int32_t id, FLOAT64 value, int32_t units);
    /* 57-58 */
    void *reserved_57, *reserved_58;
    /* 59 */
    const char *(GAUGE_CALL *get_name_of_named_variable)(int32_t id);
    /* 60 */
    void *reserved_60;
    /* 61-62 */
    const char *(GAUGE_CALL *panel_resource_string_get)(uint32_t id);
    int32_t(GAUGE_CALL *panel_window_toggle_menu_id)(uint32_t menu_id);
    /* 63-64 */
    void *reserved_63, *reserved_64;
    /* 65-68 */
    void(GAUGE_CALL *element_use_color)(ELEMENT_HEADER *element, int32_t override_color, uint32_t color);
    void(GAUGE_CALL *set_gauge_flags)(const char *name, uint32_t flags);
    uint32_t(GAUGE_CALL *get_gauge_flags)(const char *name);
    int32_t(GAUGE_CALL *gauge_calculator_code_precompile)(const char **compiled, uint32_t *size, const char *source);
    /* 69, used: evaluates code; the one non-null output receives the result (text: a host-owned
     * string); returns 1 when the expression gave a value */
    int32_t(GAUGE_CALL *execute_calculator_code)(const char *code, FLOAT64 *fvalue, int32_t *ivalue,
                                                 const char **svalue);
    /* 70 */
    int32_t(GAUGE_CALL *format_calculator_string)(char *result, uint32_t size, const char *format);
    /* 71-72 */
    void *reserved_71, *reserved_72;
    /* 73-75 */
    int32_t(GAUGE_CALL *get_units_enum)(const char *name);
    int32_t(GAUGE_CALL *get_aircraft_var_enum)(const char *name);
    FLOAT64(GAUGE_CALL *aircraft_varget)(int32_t var, int32_t units, int32_t index);
    /* 76-78: the simulator's callback-interface services */
    UNUSED_SERVICE register_c_callback;
    UNUSED_SERVICE get_c_callback;
    UNUSED_SERVICE get_aircraft_c_callback;
    /* 79 */
    void(GAUGE_CALL *send_key_event)(uint32_t event_id, uint32_t value);
    /* 80-81 */
    void(GAUGE_CALL *register_key_event_handler)(GAUGE_KEY_EVENT_HANDLER handler, void *user);
    void(GAUGE_CALL *unregister_key_event_handler)(GAUGE_KEY_EVENT_HANDLER handler, void *user);
    /* 82-83 */
    void *reserved_82, *reserved_83;
    /* 84-85: shared cockpit (C++ bool results) */
    UNUSED_SERVICE process_shared_event_out;
    UNUSED_SERVICE is_master;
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
    int32_t module_id;                     /* GAUGE_MODULE_ID */
    void(GAUGE_CALL *module_init)(void);   /* does nothing */
    void(GAUGE_CALL *module_deinit)(void); /* does nothing */
    uint32_t flags;                        /* 0 */
    uint32_t module_priority;              /* 0 */
    uint32_t module_version;               /* link version: GAUGE_LINK_VERSION_* */
    GAUGEHDR *gauge_table[2];              /* the one gauge header, then null */
} MODULE_LINKAGE;

#ifdef GAUGE_PACKED_4
#pragma pack(pop)
#undef GAUGE_PACKED_4
#endif

#ifdef __cplusplus
}
#endif

#endif
