// Every named crew variable the bar binds (in its binding order) and its 42 token variables (in
// their refresh order). Shared variables live in namespace deckbar under their own names; token
// variables in deckbar::token, named by their role where the crew's procedures give one and by
// their id otherwise.
#pragma once

#include "frame/shared_vars.hpp"

namespace deckbar {

inline frame::SharedVar checklist{"checklist"};
inline frame::SharedVar green{"green"};
inline frame::SharedVar red{"red"};
inline frame::SharedVar pfa{"pfa"};
inline frame::SharedVar toflap{"toflap"};
inline frame::SharedVar eai{"eai"};
inline frame::SharedVar v1{"v1"};
inline frame::SharedVar vr{"vr"};
inline frame::SharedVar transalt{"transalt"};
inline frame::SharedVar flex{"flex"};
inline frame::SharedVar region{"region"};
inline frame::SharedVar translevel{"translevel"};
inline frame::SharedVar freightyes{"freightyes"};
inline frame::SharedVar landingflap{"landingflap"};
inline frame::SharedVar landingbrake{"landingbrake"};
inline frame::SharedVar tugrepeat{"tugrepeat"};
inline frame::SharedVar fotakeoff{"fotakeoff"};
inline frame::SharedVar acca{"acca"};
inline frame::SharedVar v2{"v2"};
inline frame::SharedVar v3{"v3"};
inline frame::SharedVar isthruflight{"isthruflight"};
inline frame::SharedVar freightver{"freightver"};
inline frame::SharedVar open_pa{"open_pa"};
inline frame::SharedVar open_fa{"open_fa"};
inline frame::SharedVar &lightswitch = frame::lightswitch;  // the frame's, shared by every panel
inline frame::SharedVar engtalk{"engtalk"};
inline frame::SharedVar pushbackreq{"pushbackreq"};
inline frame::SharedVar open_pf{"open_pf"};
inline frame::SharedVar open_tdc{"open_tdc"};
inline frame::SharedVar open_db{"open_db"};
inline frame::SharedVar open_ab{"open_ab"};
inline frame::SharedVar open_fo{"open_fo"};
inline frame::SharedVar open_sc{"open_sc"};
inline frame::SharedVar open_main{"open_main"};
inline frame::SharedVar open_sc2{"open_sc2"};
inline frame::SharedVar open_wai{"open_wai"};
inline frame::SharedVar open_spoiler{"open_spoiler"};
inline frame::SharedVar pursertalk{"pursertalk"};
inline frame::SharedVar faissuenum{"faissuenum"};
inline frame::SharedVar open_pas{"open_pas"};
inline frame::SharedVar extpower{"extpower"};
inline frame::SharedVar brief{"brief"};
inline frame::SharedVar tugconnect{"tugconnect"};
inline frame::SharedVar focomm_g{"focomm_g"};
inline frame::SharedVar focomm_e{"focomm_e"};
inline frame::SharedVar focomm_w{"focomm_w"};
inline frame::SharedVar focomm_t{"focomm_t"};
inline frame::SharedVar focomm_wp{"focomm_wp"};
inline frame::SharedVar wai{"wai"};
inline frame::SharedVar gateagent{"gateagent"};
inline frame::SharedVar aptev{"aptev"};
inline frame::SharedVar resetpf{"resetpf"};
inline frame::SharedVar vatsim{"vatsim"};

// Binding order at initialise.
inline frame::SharedVar *const kBindings[] = {
    &checklist,   &green,     &red,         &pfa,        &toflap,       &eai,         &v1,           &vr,
    &transalt,    &flex,      &region,      &translevel, &freightyes,   &landingflap, &landingbrake, &tugrepeat,
    &fotakeoff,   &acca,      &v2,          &v3,         &isthruflight, &freightver,  &open_pa,      &open_fa,
    &lightswitch, &engtalk,   &pushbackreq, &open_pf,    &open_tdc,     &open_db,     &open_ab,      &open_fo,
    &open_sc,     &open_main, &open_sc2,    &open_wai,   &open_spoiler, &pursertalk,  &faissuenum,   &open_pas,
    &extpower,    &brief,     &tugconnect,  &focomm_g,   &focomm_e,     &focomm_w,    &focomm_t,     &focomm_wp,
    &wai,         &gateagent, &aptev,       &resetpf,    &vatsim,
};

namespace token {

inline frame::TokenVar t323{{323}};                 // 323: compared with 0 (before start, parking)
inline frame::TokenVar t663{{663}};                 // 663
inline frame::TokenVar engine3_shutdown{{676}};     // 676
inline frame::TokenVar t644{{644}};                 // 644
inline frame::TokenVar t625{{625}};                 // 625
inline frame::TokenVar engine1_shutdown{{638}};     // 638
inline frame::TokenVar engine2_shutdown{{657}};     // 657
inline frame::TokenVar t0{{0}};                     // 0
inline frame::TokenVar t646{{646}};                 // 646
inline frame::TokenVar t897{{897}};                 // 897
inline frame::TokenVar t368{{368}};                 // 368: 0 sends the pushback keystroke, 1 does not
inline frame::TokenVar t577{{577}};                 // 577
inline frame::TokenVar t324{{324}};                 // 324
inline frame::TokenVar airspeed{{61}};              // 61: indicated airspeed, knots
inline frame::TokenVar climb_test{{614}};           // 614: positive climb while strictly between 10 and 25
inline frame::TokenVar altitude{{74}};              // 74: feet
inline frame::TokenVar on_ground{{60}};             // 60: 1 = on the ground
inline frame::TokenVar reverser{{641}};             // 641: reverser reading
inline frame::TokenVar glideslope{{41}};            // 41: glideslope deviation
inline frame::TokenVar localiser{{40}};             // 40: localiser deviation
inline frame::TokenVar flap_handle{{328}};          // 328: 0 = retracted
inline frame::TokenVar gear_position{{331}};        // 331: 0 = up
inline frame::TokenVar ground_speed{{832}};         // 832: metres per second
inline frame::TokenVar thrust_reading{{128}};       // 128: first officer's takeoff: below 10000 needs more thrust
inline frame::TokenVar pitch{{78}};                 // 78: pitch attitude, negative is nose up
inline frame::TokenVar eai_switch{{742}};           // 742: engine anti-ice switch, 1 = on
inline frame::TokenVar eng1_start_progress{{642}};  // 642: x 1000: the 15 per cent call above 570
inline frame::TokenVar eng2_start_progress{{661}};  // 661
inline frame::TokenVar eng3_start_progress{{680}};  // 680
inline frame::TokenVar t560{{560}};                 // 560
inline frame::TokenVar t570{{570}};                 // 570
inline frame::TokenVar t580{{580}};                 // 580
inline frame::TokenVar eng1_light_off{{130}};       // 130: the fuel-on call above 16000
inline frame::TokenVar eng2_light_off{{165}};       // 165
inline frame::TokenVar eng3_light_off{{200}};       // 200
inline frame::TokenVar t2{{2}};                     // 2
inline frame::TokenVar t329{{329}};                 // 329
inline frame::TokenVar clean_up_test{{621}};        // 621: tested for 1 and 0 after the clean-up
inline frame::TokenVar t14{{14}};                   // 14
inline frame::TokenVar t369{{369}};                 // 369
inline frame::TokenVar t905{{905}};                 // 905: 0 lets the wing anti-ice order go out after start
inline frame::TokenVar t869{{869}};                 // 869

// Refresh order at every update.
inline frame::TokenVar *const kRefreshOrder[] = {
    &t323,
    &t663,
    &engine3_shutdown,
    &t644,
    &t625,
    &engine1_shutdown,
    &engine2_shutdown,
    &t0,
    &t646,
    &t897,
    &t368,
    &t577,
    &t324,
    &airspeed,
    &climb_test,
    &altitude,
    &on_ground,
    &reverser,
    &glideslope,
    &localiser,
    &flap_handle,
    &gear_position,
    &ground_speed,
    &thrust_reading,
    &pitch,
    &eai_switch,
    &eng1_start_progress,
    &eng2_start_progress,
    &eng3_start_progress,
    &t560,
    &t570,
    &t580,
    &eng1_light_off,
    &eng2_light_off,
    &eng3_light_off,
    &t2,
    &t329,
    &clean_up_test,
    &t14,
    &t369,
    &t905,
    &t869,
};

}  // namespace token

}  // namespace deckbar
