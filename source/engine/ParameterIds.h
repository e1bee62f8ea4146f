#pragma once

/** Parameter and state property IDs. The suffix tells the kind: _s continuous, _btn switch, _val meter. */
namespace ParameterIds
{
inline constexpr const char* gain = "vd_t73_gain_s";
inline constexpr const char* composure = "vd_t73_composure_s";
inline constexpr const char* grip = "vd_t73_grip_s";
inline constexpr const char* energy = "vd_t73_energy_s";
inline constexpr const char* foresight = "vd_t73_foresight_s";
inline constexpr const char* ceiling = "vd_t73_ceiling_s";
inline constexpr const char* trim = "vd_t73_trim_s";
inline constexpr const char* bypass = "vd_t73_bypass_btn";
inline constexpr const char* match = "vd_t73_match_btn";
inline constexpr const char* gainReduction = "vd_t73_gainreduction_val";
}

/** IDs of the non-parameter ("EXTRA") properties kept in the state tree. */
namespace ExtraIds
{
inline constexpr const char* version = "vd_t73_version";
inline constexpr const char* presetName = "vd_t73_presetname";
inline constexpr const char* redDotState = "vd_t73_reddotstate";
inline constexpr const char* windowWidth = "vd_t73_wwidth";
inline constexpr const char* windowHeight = "vd_t73_wheight";
inline constexpr const char* grStripRange = "vd_t73_grstrip_maxrange";
inline constexpr const char* meterRef51 = "vd_t73_meterref_5_1";
}
