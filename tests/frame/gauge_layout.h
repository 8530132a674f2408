/* The simulator's 32-bit gauge interface, field by field: each record's fields in order with their
 * offsets on i686, and each record's size. gauge_layout_check.c and .cpp hold frame/gauge.h to it:
 * on 32-bit Windows every offset and size must match exactly; on every target the fields must come
 * in this order. */
#ifndef TESTS_FRAME_GAUGE_LAYOUT_H
#define TESTS_FRAME_GAUGE_LAYOUT_H

/* X(record, field, offset on i686) */
#define LAYOUT_MODULE_VAR(X)     \
    X(MODULE_VAR, id, 0)         \
    X(MODULE_VAR, var_ptr, 4)    \
    X(MODULE_VAR, var_type, 8)   \
    X(MODULE_VAR, var_value, 12) \
    X(MODULE_VAR, var_old, 20)

/* Every row gives offset 0 because the members share the same storage, so no member may be
   required to lie strictly after the one before it. The shared storage is 8 bytes, as LAYOUT_SIZES
   says, and MODULE_VAR bears this out: its var_value starts at 12 and var_old at 20. */
#define LAYOUT_VAR_VALUE(X)      \
    X(VAR_VALUE, number, 0)      \
    X(VAR_VALUE, boolean, 0)     \
    X(VAR_VALUE, enumeration, 0) \
    X(VAR_VALUE, flags, 0)       \
    X(VAR_VALUE, pointer, 0)     \
    X(VAR_VALUE, bcd, 0)         \
    X(VAR_VALUE, octal, 0)

/* The first six offsets, 0 to 20, are the same as those of slots 0 to 5 in PANELS, so both records
   open with the same run of 4-byte fields. The last row does not settle the size: gauge_table
   starts at 24, while LAYOUT_SIZES gives 32, so 8 bytes follow that offset and only the size row
   holds them. */
#define LAYOUT_MODULE_LINKAGE(X)           \
    X(MODULE_LINKAGE, module_id, 0)        \
    X(MODULE_LINKAGE, module_init, 4)      \
    X(MODULE_LINKAGE, module_deinit, 8)    \
    X(MODULE_LINKAGE, flags, 12)           \
    X(MODULE_LINKAGE, module_priority, 16) \
    X(MODULE_LINKAGE, module_version, 20)  \
    X(MODULE_LINKAGE, gauge_table, 24)

/* The field argument is a member path here, not a plain name. X may hand it to offsetof or turn it
   into a string, but cannot paste it into an identifier. The two entries are 8 bytes each, the
   size given for IMPORT_ENTRY: panels fills 0 to 7, end starts at 8, and 12 + 4 makes the 16 of
   the whole table. */
#define LAYOUT_GAUGE_IMPORT_TABLE(X)       \
    X(GAUGE_IMPORT_TABLE, panels.id, 0)    \
    X(GAUGE_IMPORT_TABLE, panels.table, 4) \
    X(GAUGE_IMPORT_TABLE, end.id, 8)       \
    X(GAUGE_IMPORT_TABLE, end.table, 12)

/* Gaps between rows hold the widths of the fields that are not 4 bytes. The position takes 8 (68
   to 76), size 8 (108 to 116), user_area 80 (116 to 196) and guid 16 (204 to 220, the size of
   GAUGE_GUID). The shared_cockpit entries are listed one by one, so their 4-byte spacing is held
   as well as their start. The final original_position adds 8 to 244 and gives the record's 252. A
   field inserted or widened anywhere moves every row below it. */
#define LAYOUT_GAUGEHDR(X)               \
    X(GAUGEHDR, gauge_header_version, 0) \
    X(GAUGEHDR, gauge_name, 4)           \
    X(GAUGEHDR, elements_list, 8)        \
    X(GAUGEHDR, query_routine, 12)       \
    X(GAUGEHDR, install_routine, 16)     \
    X(GAUGEHDR, initialize_routine, 20)  \
    X(GAUGEHDR, update_routine, 24)      \
    X(GAUGEHDR, generate_routine, 28)    \
    X(GAUGEHDR, draw_routine, 32)        \
    X(GAUGEHDR, kill_routine, 36)        \
    X(GAUGEHDR, reserved_1, 40)          \
    X(GAUGEHDR, size_x_mm, 44)           \
    X(GAUGEHDR, size_y_mm, 48)           \
    X(GAUGEHDR, x_adjust, 52)            \
    X(GAUGEHDR, y_adjust, 56)            \
    X(GAUGEHDR, reserved_2, 60)          \
    X(GAUGEHDR, reserved_3, 64)          \
    X(GAUGEHDR, position, 68)            \
    X(GAUGEHDR, reserved_4, 76)          \
    X(GAUGEHDR, mouse_rect, 80)          \
    X(GAUGEHDR, gauge_callback, 84)      \
    X(GAUGEHDR, user_data, 88)           \
    X(GAUGEHDR, parameters, 92)          \
    X(GAUGEHDR, usage, 96)               \
    X(GAUGEHDR, reserved_5, 100)         \
    X(GAUGEHDR, reserved_6, 104)         \
    X(GAUGEHDR, size, 108)               \
    X(GAUGEHDR, user_area, 116)          \
    X(GAUGEHDR, flags, 196)              \
    X(GAUGEHDR, reserved_7, 200)         \
    X(GAUGEHDR, guid, 204)               \
    X(GAUGEHDR, key_id, 220)             \
    X(GAUGEHDR, shared_cockpit[0], 224)  \
    X(GAUGEHDR, shared_cockpit[1], 228)  \
    X(GAUGEHDR, shared_cockpit[2], 232)  \
    X(GAUGEHDR, shared_cockpit[3], 236)  \
    X(GAUGEHDR, shared_cockpit[4], 240)  \
    X(GAUGEHDR, original_position, 244)

/* The size of this record, 56 + 4 = 60, is also the offset of the first field after the header in
   the static image, slider, string and icon records. A change of size here therefore breaks the
   rows of all four. The three points take 8 bytes each, which carries position at 8 through to
   gauge_header at 32. */
#define LAYOUT_ELEMENT_HEADER(X)             \
    X(ELEMENT_HEADER, element_type, 0)       \
    X(ELEMENT_HEADER, resource_id, 4)        \
    X(ELEMENT_HEADER, position, 8)           \
    X(ELEMENT_HEADER, previous_position, 16) \
    X(ELEMENT_HEADER, pivot, 24)             \
    X(ELEMENT_HEADER, gauge_header, 32)      \
    X(ELEMENT_HEADER, previous_element, 36)  \
    X(ELEMENT_HEADER, next_element, 40)      \
    X(ELEMENT_HEADER, failures, 44)          \
    X(ELEMENT_HEADER, image_flags, 48)       \
    X(ELEMENT_HEADER, special_flags, 52)     \
    X(ELEMENT_HEADER, reserved, 56)

/* The images field spans 60 to 76, the 16 bytes LAYOUT_SIZES gives for IMAGE_SET. Both reserved
   entries have a row, so the array's spacing is held too; the last one ends at 92 + 4 = 96, the
   size of the record. */
#define LAYOUT_ELEMENT_STATIC_IMAGE(X)          \
    X(ELEMENT_STATIC_IMAGE, header, 0)          \
    X(ELEMENT_STATIC_IMAGE, images, 60)         \
    X(ELEMENT_STATIC_IMAGE, save_buffer, 76)    \
    X(ELEMENT_STATIC_IMAGE, device_context, 80) \
    X(ELEMENT_STATIC_IMAGE, bitmap, 84)         \
    X(ELEMENT_STATIC_IMAGE, reserved[0], 88)    \
    X(ELEMENT_STATIC_IMAGE, reserved[1], 92)

/* The y group repeats the x group 44 bytes further on: source 60 and 104, callback 88 and 132,
   scale 92 and 136, lag 100 and 144. Those 44 bytes are a 28-byte source, a 4-byte callback, an
   8-byte scale and a 4-byte lag. Because scale_x starts at 92, which is not a multiple of 8, its
   type must not demand 8-byte alignment on i686; padding there would push every later row back. */
#define LAYOUT_ELEMENT_SLIDER(X)              \
    X(ELEMENT_SLIDER, header, 0)              \
    X(ELEMENT_SLIDER, source_x, 60)           \
    X(ELEMENT_SLIDER, source_x_callback, 88)  \
    X(ELEMENT_SLIDER, scale_x, 92)            \
    X(ELEMENT_SLIDER, lag_x, 100)             \
    X(ELEMENT_SLIDER, source_y, 104)          \
    X(ELEMENT_SLIDER, source_y_callback, 132) \
    X(ELEMENT_SLIDER, scale_y, 136)           \
    X(ELEMENT_SLIDER, lag_y, 144)             \
    X(ELEMENT_SLIDER, images, 148)            \
    X(ELEMENT_SLIDER, save_buffer, 164)       \
    X(ELEMENT_SLIDER, update_x, 168)          \
    X(ELEMENT_SLIDER, update_y, 172)          \
    X(ELEMENT_SLIDER, previous_x, 176)        \
    X(ELEMENT_SLIDER, previous_y, 184)

/* The three sources lie 28 bytes apart, the size of MODULE_VAR, and end at 144. The saved_source
   field then takes 24 bytes, source_callback 12 and font_name 32, each width being held only by
   the row that follows. From 292 to 298 come four 2-byte fields; together they fill 8 bytes, so
   highlight_list falls on 300 with no padding. Widening one of them to 4 bytes would move the rest
   of the record. The last row ends at 320 + 4 = 324. */
#define LAYOUT_ELEMENT_STRING(X)              \
    X(ELEMENT_STRING, header, 0)              \
    X(ELEMENT_STRING, source[0], 60)          \
    X(ELEMENT_STRING, source[1], 88)          \
    X(ELEMENT_STRING, source[2], 116)         \
    X(ELEMENT_STRING, saved_source, 144)      \
    X(ELEMENT_STRING, source_callback, 168)   \
    X(ELEMENT_STRING, source_function, 180)   \
    X(ELEMENT_STRING, string, 184)            \
    X(ELEMENT_STRING, previous_string, 188)   \
    X(ELEMENT_STRING, box, 192)               \
    X(ELEMENT_STRING, string_image, 200)      \
    X(ELEMENT_STRING, save_buffer, 204)       \
    X(ELEMENT_STRING, fg_color, 208)          \
    X(ELEMENT_STRING, bg_color, 212)          \
    X(ELEMENT_STRING, highlight_color, 216)   \
    X(ELEMENT_STRING, device_context, 220)    \
    X(ELEMENT_STRING, font, 224)              \
    X(ELEMENT_STRING, reserved_gdi_1, 228)    \
    X(ELEMENT_STRING, bitmap, 232)            \
    X(ELEMENT_STRING, reserved_gdi_2, 236)    \
    X(ELEMENT_STRING, brush, 240)             \
    X(ELEMENT_STRING, reserved_gdi_3, 244)    \
    X(ELEMENT_STRING, font_name, 248)         \
    X(ELEMENT_STRING, font_weight, 280)       \
    X(ELEMENT_STRING, font_charset, 284)      \
    X(ELEMENT_STRING, draw_flags, 288)        \
    X(ELEMENT_STRING, max_string_length, 292) \
    X(ELEMENT_STRING, char_width, 294)        \
    X(ELEMENT_STRING, selection_start, 296)   \
    X(ELEMENT_STRING, selection_end, 298)     \
    X(ELEMENT_STRING, highlight_list, 300)    \
    X(ELEMENT_STRING, saved_sequence, 304)    \
    X(ELEMENT_STRING, font_height, 308)       \
    X(ELEMENT_STRING, update, 312)            \
    X(ELEMENT_STRING, use_user_color, 316)    \
    X(ELEMENT_STRING, user_color, 320)

/* The source takes 28 bytes, from 60 to 88, as in the slider. The scale takes 8 bytes from 100,
   again not a multiple of 8, so this record also depends on 4-byte alignment for it. The end is
   136 + 4 = 140. */
#define LAYOUT_ELEMENT_ICON(X)             \
    X(ELEMENT_ICON, header, 0)             \
    X(ELEMENT_ICON, source, 60)            \
    X(ELEMENT_ICON, source_callback, 88)   \
    X(ELEMENT_ICON, switch_type, 92)       \
    X(ELEMENT_ICON, switch_count, 96)      \
    X(ELEMENT_ICON, scale, 100)            \
    X(ELEMENT_ICON, offset, 108)           \
    X(ELEMENT_ICON, image_count, 112)      \
    X(ELEMENT_ICON, current_icon, 116)     \
    X(ELEMENT_ICON, destination_icon, 120) \
    X(ELEMENT_ICON, icon_images, 124)      \
    X(ELEMENT_ICON, save_buffer, 128)      \
    X(ELEMENT_ICON, update, 132)           \
    X(ELEMENT_ICON, reserved, 136)

/* The box is spelled out member by member because PIXBOX has no field list of its own, only a
   size. These rows are what fixes the order x, y, w, h. It fills 4 to 19, 16 bytes, and puts
   cursor at 20. */
#define LAYOUT_MOUSERECT(X)          \
    X(MOUSERECT, rect_type, 0)       \
    X(MOUSERECT, box.x, 4)           \
    X(MOUSERECT, box.y, 8)           \
    X(MOUSERECT, box.w, 12)          \
    X(MOUSERECT, box.h, 16)          \
    X(MOUSERECT, cursor, 20)         \
    X(MOUSERECT, help_id, 24)        \
    X(MOUSERECT, event_flags, 28)    \
    X(MOUSERECT, event_id, 32)       \
    X(MOUSERECT, mouse_function, 36) \
    X(MOUSERECT, api_data, 40)

/* Both points are 8 bytes wide, the size of PIXPOINT: point runs from 0 to gauge at 8,
   window_point from 16 to reserved at 24. The last row ends at 24 + 4 = 28. */
#define LAYOUT_MOUSE_CLICK(X)        \
    X(MOUSE_CLICK, point, 0)         \
    X(MOUSE_CLICK, gauge, 8)         \
    X(MOUSE_CLICK, rect, 12)         \
    X(MOUSE_CLICK, window_point, 16) \
    X(MOUSE_CLICK, reserved, 24)

/* The services table: slot i at offset 4 i. */
#define LAYOUT_SLOT(X, field, index) X(PANELS, field, (index)*4)
/* Slots 0 to 85 are listed without a gap, which gives 86 * 4 = 344 bytes, the size in
   LAYOUT_SIZES. The reserved slots are needed as much as the named ones, since a service is found
   by its place alone. For example, trigger_key_event is slot 36 at offset 144; with one reserved
   slot dropped ahead of it, it would be sought at 140, where the table holds panel_window_toggle.
   The factor 4 is the i686 pointer size, so with 8-byte pointers only the order carries over. */
#define LAYOUT_PANELS(X)                                 \
    LAYOUT_SLOT(X, module_id, 0)                         \
    LAYOUT_SLOT(X, module_init, 1)                       \
    LAYOUT_SLOT(X, module_deinit, 2)                     \
    LAYOUT_SLOT(X, flags, 3)                             \
    LAYOUT_SLOT(X, module_priority, 4)                   \
    LAYOUT_SLOT(X, version, 5)                           \
    LAYOUT_SLOT(X, reserved_6, 6)                        \
    LAYOUT_SLOT(X, reserved_7, 7)                        \
    LAYOUT_SLOT(X, reserved_8, 8)                        \
    LAYOUT_SLOT(X, reserved_9, 9)                        \
    LAYOUT_SLOT(X, reserved_10, 10)                      \
    LAYOUT_SLOT(X, is_panel_window_visible_ident, 11)    \
    LAYOUT_SLOT(X, tooltip_units_getset, 12)             \
    LAYOUT_SLOT(X, reserved_13, 13)                      \
    LAYOUT_SLOT(X, reserved_14, 14)                      \
    LAYOUT_SLOT(X, reserved_15, 15)                      \
    LAYOUT_SLOT(X, reserved_16, 16)                      \
    LAYOUT_SLOT(X, reserved_17, 17)                      \
    LAYOUT_SLOT(X, reserved_18, 18)                      \
    LAYOUT_SLOT(X, reserved_19, 19)                      \
    LAYOUT_SLOT(X, reserved_20, 20)                      \
    LAYOUT_SLOT(X, reserved_21, 21)                      \
    LAYOUT_SLOT(X, reserved_22, 22)                      \
    LAYOUT_SLOT(X, reserved_23, 23)                      \
    LAYOUT_SLOT(X, element_list_query, 24)               \
    LAYOUT_SLOT(X, element_list_install, 25)             \
    LAYOUT_SLOT(X, element_list_initialize, 26)          \
    LAYOUT_SLOT(X, element_list_update, 27)              \
    LAYOUT_SLOT(X, element_list_generate, 28)            \
    LAYOUT_SLOT(X, element_list_plot, 29)                \
    LAYOUT_SLOT(X, element_list_erase, 30)               \
    LAYOUT_SLOT(X, element_list_kill, 31)                \
    LAYOUT_SLOT(X, mouse_list_install, 32)               \
    LAYOUT_SLOT(X, mouse_list_register, 33)              \
    LAYOUT_SLOT(X, mouse_list_unregister, 34)            \
    LAYOUT_SLOT(X, panel_window_toggle, 35)              \
    LAYOUT_SLOT(X, trigger_key_event, 36)                \
    LAYOUT_SLOT(X, register_var_by_name, 37)             \
    LAYOUT_SLOT(X, initialize_var, 38)                   \
    LAYOUT_SLOT(X, initialize_var_by_name, 39)           \
    LAYOUT_SLOT(X, lookup_var, 40)                       \
    LAYOUT_SLOT(X, unregister_var_by_name, 41)           \
    LAYOUT_SLOT(X, unregister_all_named_vars, 42)        \
    LAYOUT_SLOT(X, reserved_43, 43)                      \
    LAYOUT_SLOT(X, reserved_44, 44)                      \
    LAYOUT_SLOT(X, panel_window_close_ident, 45)         \
    LAYOUT_SLOT(X, panel_window_open_ident, 46)          \
    LAYOUT_SLOT(X, panel_window_toggle_hud_color, 47)    \
    LAYOUT_SLOT(X, panel_window_toggle_hud_units, 48)    \
    LAYOUT_SLOT(X, radio_stack_popup, 49)                \
    LAYOUT_SLOT(X, radio_stack_autoclose, 50)            \
    LAYOUT_SLOT(X, check_named_variable, 51)             \
    LAYOUT_SLOT(X, register_named_variable, 52)          \
    LAYOUT_SLOT(X, get_named_variable_value, 53)         \
    LAYOUT_SLOT(X, get_named_variable_typed_value, 54)   \
    LAYOUT_SLOT(X, set_named_variable_value, 55)         \
    LAYOUT_SLOT(X, set_named_variable_typed_value, 56)   \
    LAYOUT_SLOT(X, reserved_57, 57)                      \
    LAYOUT_SLOT(X, reserved_58, 58)                      \
    LAYOUT_SLOT(X, get_name_of_named_variable, 59)       \
    LAYOUT_SLOT(X, reserved_60, 60)                      \
    LAYOUT_SLOT(X, panel_resource_string_get, 61)        \
    LAYOUT_SLOT(X, panel_window_toggle_menu_id, 62)      \
    LAYOUT_SLOT(X, reserved_63, 63)                      \
    LAYOUT_SLOT(X, reserved_64, 64)                      \
    LAYOUT_SLOT(X, element_use_color, 65)                \
    LAYOUT_SLOT(X, set_gauge_flags, 66)                  \
    LAYOUT_SLOT(X, get_gauge_flags, 67)                  \
    LAYOUT_SLOT(X, gauge_calculator_code_precompile, 68) \
    LAYOUT_SLOT(X, execute_calculator_code, 69)          \
    LAYOUT_SLOT(X, format_calculator_string, 70)         \
    LAYOUT_SLOT(X, reserved_71, 71)                      \
    LAYOUT_SLOT(X, reserved_72, 72)                      \
    LAYOUT_SLOT(X, get_units_enum, 73)                   \
    LAYOUT_SLOT(X, get_aircraft_var_enum, 74)            \
    LAYOUT_SLOT(X, aircraft_varget, 75)                  \
    LAYOUT_SLOT(X, register_c_callback, 76)              \
    LAYOUT_SLOT(X, get_c_callback, 77)                   \
    LAYOUT_SLOT(X, get_aircraft_c_callback, 78)          \
    LAYOUT_SLOT(X, send_key_event, 79)                   \
    LAYOUT_SLOT(X, register_key_event_handler, 80)       \
    LAYOUT_SLOT(X, unregister_key_event_handler, 81)     \
    LAYOUT_SLOT(X, reserved_82, 82)                      \
    LAYOUT_SLOT(X, reserved_83, 83)                      \
    LAYOUT_SLOT(X, process_shared_event_out, 84)         \
    LAYOUT_SLOT(X, is_master, 85)

/* X(record, size on i686) */
#define LAYOUT_SIZES(X)         \
    X(PIXPOINT, 8)              \
    X(PIXBOX, 16)               \
    X(IMAGE_SET, 16)            \
    X(FAILURE_RECORD, 12)       \
    X(VAR_VALUE, 8)             \
    X(MODULE_VAR, 28)           \
    X(ELEMENT_HEADER, 60)       \
    X(ELEMENT_STATIC_IMAGE, 96) \
    X(ELEMENT_SLIDER, 192)      \
    X(ELEMENT_STRING, 324)      \
    X(ELEMENT_ICON, 140)        \
    X(MOUSERECT, 44)            \
    X(MOUSE_CLICK, 28)          \
    X(GAUGE_GUID, 16)           \
    X(GAUGEHDR, 252)            \
    X(MODULE_LINKAGE, 32)       \
    X(IMPORT_ENTRY, 8)          \
    X(GAUGE_IMPORT_TABLE, 16)   \
    X(PANELS, 344)

/* Applies one X to the rows of every field list above. No separator stands between rows, so X must
   bring its own semicolon or comma. Offsets start again at 0 with each record, so a comparison of
   neighbouring rows makes sense only within one record. All rows expand on a single source line,
   and names built from __LINE__ would therefore collide. A new record's list has to be added here
   to be reached through this macro; its size goes separately into LAYOUT_SIZES, whose X takes two
   arguments instead of three. */
#define LAYOUT_ALL_FIELDS(X)       \
    LAYOUT_VAR_VALUE(X)            \
    LAYOUT_MODULE_VAR(X)           \
    LAYOUT_MODULE_LINKAGE(X)       \
    LAYOUT_GAUGE_IMPORT_TABLE(X)   \
    LAYOUT_GAUGEHDR(X)             \
    LAYOUT_ELEMENT_HEADER(X)       \
    LAYOUT_ELEMENT_STATIC_IMAGE(X) \
    LAYOUT_ELEMENT_SLIDER(X)       \
    LAYOUT_ELEMENT_STRING(X)       \
    LAYOUT_ELEMENT_ICON(X)         \
    LAYOUT_MOUSERECT(X)            \
    LAYOUT_MOUSE_CLICK(X)          \
    LAYOUT_PANELS(X)

#endif
