#!/usr/bin/env python3
"""Writes the skin pictures resources/skin/<Name>.svg (maintenance tool; the
build uses the committed SVG files, not this script).

One flat look: the palette below, rounded shapes, line icons with round
caps drawn on a 48-unit grid and scaled to their use."""
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "skin"

DARK = "#0B4368"    # (11, 67, 104)
MID = "#1379B9"     # (19, 121, 185)
LIGHT = "#50BDF5"   # (80, 189, 245)
BUTTON = "#2A8CCB"  # (42, 140, 203), between MID and LIGHT
ORANGE = "#FA6806"  # (250, 104, 6)
DEEP_ORANGE = "#C85205"
CREAM = "#FAEDE3"   # (250, 237, 227)
WHITE = "#FFFFFF"
GREY = "#A9B4BD"
INK = "#2F3A43"

pictures = {}


def svg(name, w, h, body):
    pictures[name] = (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
        f'viewBox="0 0 {w} {h}">{body}</svg>\n')


def icon(glyph, colour, size, x=0, y=0):
    """A 48-grid line icon scaled to `size` at (x, y)."""
    s = size / 48
    return (f'<g transform="translate({x} {y}) scale({s:g})" fill="none" stroke="{colour}" '
            f'stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round">{glyph(colour)}</g>')


# --- line glyphs on a 48 grid -------------------------------------------
def g_home(c):
    return '<path d="M7 23 L24 8 L41 23"/><path d="M12 19 V40 H36 V19"/><path d="M20 40 V29 H28 V40"/>'


def g_gear(c):
    teeth = "".join(
        f'<path d="M24 5 V11" transform="rotate({a} 24 24)"/>' for a in range(0, 360, 45))
    return teeth + '<circle cx="24" cy="24" r="12"/><circle cx="24" cy="24" r="4.5"/>'


def g_message(c):
    return ('<path d="M9 10 H39 Q43 10 43 14 V30 Q43 34 39 34 H22 L13 41 V34 H9 Q5 34 5 30 V14 Q5 10 9 10 Z"/>'
            f'<g fill="{c}" stroke="none"><circle cx="15" cy="22" r="2.5"/><circle cx="24" cy="22" r="2.5"/>'
            '<circle cx="33" cy="22" r="2.5"/></g>')


def g_more(c):
    return ('<rect x="7" y="7" width="14" height="14" rx="3"/><rect x="27" y="7" width="14" height="14" rx="3"/>'
            '<rect x="7" y="27" width="14" height="14" rx="3"/><circle cx="34" cy="34" r="7"/>')


def g_user(c):
    return '<circle cx="24" cy="17" r="8"/><path d="M9 41 Q9 28 24 28 Q39 28 39 41"/>'


def g_cross(c):
    return '<path d="M15 15 L33 33 M33 15 L15 33"/>'


def g_refresh(c):
    return ('<path d="M38 24 A14 14 0 1 1 33.9 14.1"/>'
            f'<path d="M35 6 V15 H26" />')


def g_plus(c):
    return '<path d="M24 10 V38 M10 24 H38"/>'


def g_minus(c):
    return '<path d="M10 24 H38"/>'


def g_power(c):
    return '<path d="M24 8 V24"/><path d="M15 13 A14 14 0 1 0 33 13"/>'


def g_lock_closed(c):
    return '<rect x="10" y="21" width="28" height="21" rx="4"/><path d="M16 21 V15 A8 8 0 0 1 32 15 V21"/><path d="M24 29 V34"/>'


def g_lock_open(c):
    return '<rect x="10" y="21" width="28" height="21" rx="4"/><path d="M16 21 V15 A8 8 0 0 1 31.5 12"/><path d="M24 29 V34"/>'


def g_clock(c):
    return '<circle cx="24" cy="24" r="17"/><path d="M24 13 V24 L31 29"/>'


def g_remote(c):
    return ('<rect x="15" y="5" width="18" height="38" rx="5"/>'
            f'<g fill="{c}" stroke="none"><circle cx="24" cy="14" r="3.5"/><circle cx="20" cy="25" r="2"/>'
            '<circle cx="28" cy="25" r="2"/><circle cx="20" cy="32" r="2"/><circle cx="28" cy="32" r="2"/></g>')


def g_pencil(c):
    return '<path d="M10 38 L12 30 L32 10 L38 16 L18 36 Z"/><path d="M28 14 L34 20"/><path d="M10 38 H40"/>'


def g_bulb(c):
    return ('<path d="M18 33 Q18 28 14 24 A12 12 0 1 1 34 24 Q30 28 30 33 Z"/>'
            '<path d="M19 38 H29 M21 43 H27"/>')


def g_bell(c):
    return ('<path d="M10 35 H38 Q34 31 34 25 V20 A10 10 0 0 0 14 20 V25 Q14 31 10 35 Z"/>'
            '<path d="M20 39 A4 4 0 0 0 28 39"/><path d="M24 6 V10"/>')


def g_bin(c):
    return ('<path d="M9 13 H39"/><path d="M19 13 V8 H29 V13"/><path d="M13 13 L15 41 H33 L35 13"/>'
            '<path d="M21 20 V34 M27 20 V34"/>')


def g_wifi(c):
    return (f'<path d="M6 19 Q24 4 42 19"/><path d="M12 26 Q24 16 36 26"/><path d="M18 33 Q24 28 30 33"/>'
            f'<circle cx="24" cy="39" r="2.5" fill="{c}" stroke="none"/>')


def g_cloud(c):
    return '<path d="M14 36 H35 A8 8 0 0 0 35 20 A11 11 0 0 0 14 19 A8.5 8.5 0 0 0 14 36 Z"/>'


def g_slash(c):
    return '<path d="M8 8 L40 40"/>'


def g_chevron(c):
    return '<path d="M19 12 L31 24 L19 36"/>'


# channel pictures: lamp, fan, socket, TV, door, pump, heater, valve, motor, bell, curtain, generic
def g_lamp(c):
    return '<path d="M16 8 H32 L38 24 H10 Z"/><path d="M24 24 V38"/><path d="M15 41 H33"/>'


def g_fan(c):
    blades = "".join(
        f'<path d="M24 24 Q18 10 24 7 Q31 9 24 24" transform="rotate({a} 24 24)"/>' for a in (0, 120, 240))
    return blades + f'<circle cx="24" cy="24" r="3" fill="{c}"/>'


def g_socket(c):
    return ('<rect x="7" y="7" width="34" height="34" rx="8"/><path d="M19 18 V25 M29 18 V25"/>'
            '<path d="M21 33 H27"/>')


def g_tv(c):
    return '<rect x="6" y="12" width="36" height="24" rx="3"/><path d="M17 42 H31"/><path d="M18 5 L24 12 L30 5"/>'


def g_door(c):
    return ('<path d="M12 42 V7 H36 V42"/><path d="M7 42 H41"/>'
            f'<circle cx="30" cy="26" r="2.2" fill="{c}" stroke="none"/>')


def g_pump(c):
    return ('<circle cx="20" cy="26" r="11"/><path d="M31 26 H42 M20 15 V7 H30"/><path d="M12 42 H28"/>'
            '<path d="M17 26 L20 22 L23 26 Z"/>')


def g_heater(c):
    return ('<rect x="6" y="14" width="36" height="22" rx="4"/><path d="M14 14 V36 M22 14 V36 M30 14 V36"/>'
            '<path d="M10 36 V41 M38 36 V41"/><path d="M18 8 Q20 5 18 3 M28 8 Q30 5 28 3"/>')


def g_valve(c):
    return ('<path d="M6 20 V34 L24 27 L42 34 V20 L24 27 Z"/><path d="M24 27 V12"/><path d="M16 10 H32"/>')


def g_motor(c):
    return ('<rect x="6" y="14" width="28" height="22" rx="4"/><path d="M34 25 H43"/>'
            '<path d="M12 14 V36 M18 14 V36"/><path d="M10 40 H30"/>')


def g_generic(c):
    return ('<rect x="10" y="10" width="28" height="28" rx="5"/>'
            '<path d="M17 5 V10 M24 5 V10 M31 5 V10 M17 38 V43 M24 38 V43 M31 38 V43 '
            'M5 17 H10 M5 24 H10 M5 31 H10 M38 17 H43 M38 24 H43 M38 31 H43"/>')


def g_curtain(c):
    return ('<path d="M5 7 H43"/><path d="M9 7 Q9 26 20 41 H9 Z"/><path d="M39 7 Q39 26 28 41 H39 Z"/>')


# --- families --------------------------------------------------------------
def rounded(w, h, fill, r, stroke=None, sw=0, opacity=1.0):
    inset = sw / 2
    st = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
    op = f' fill-opacity="{opacity}"' if opacity < 1 else ""
    return (f'<rect x="{inset}" y="{inset}" width="{w - sw}" height="{h - sw}" rx="{r}" '
            f'fill="{fill}"{op}{st}/>')


def left_bar():
    svg("MainSettingBG_N", 230, 70, f'<rect width="230" height="70" fill="{MID}"/>'
        f'<rect y="69" width="230" height="1" fill="{LIGHT}" fill-opacity="0.35"/>')
    svg("MainSettingBG_S", 230, 70, f'<rect width="230" height="70" fill="{DARK}"/>'
        f'<rect width="6" height="70" fill="{ORANGE}"/>')
    for name, glyph in (("Home", g_home), ("Setting", g_gear), ("Message", g_message), ("More", g_more)):
        svg(f"{name}_N", 48, 48, icon(glyph, CREAM, 48))
        svg(f"{name}_S", 48, 48, icon(glyph, ORANGE, 48))
    svg("Log_BG", 230, 120, f'<rect width="230" height="120" fill="{DARK}"/>'
        f'<rect x="20" y="30" width="60" height="60" rx="14" fill="{MID}"/>'
        + icon(g_generic, WHITE, 44, 28, 38)
        + f'<rect x="96" y="46" width="110" height="10" rx="5" fill="{WHITE}"/>'
        f'<rect x="96" y="64" width="74" height="8" rx="4" fill="{LIGHT}"/>')
    svg("Log_ON", 48, 48, f'<circle cx="24" cy="24" r="22" fill="{ORANGE}"/>' + icon(g_user, WHITE, 36, 6, 5))
    svg("Log_OFF", 48, 48, f'<circle cx="24" cy="24" r="22" fill="{GREY}"/>' + icon(g_user, WHITE, 36, 6, 5))


def buttons():
    # A lighter fill and a white outline: the resting button must read as a
    # button on the popups' blue bars, which have the MID fill themselves.
    svg("Button_N", 120, 40, rounded(120, 40, BUTTON, 8, WHITE, 2))
    svg("Button_HL", 120, 40, rounded(120, 40, DARK, 8))
    svg("ListButton_N", 300, 50, rounded(300, 50, WHITE, 10, LIGHT, 2) + icon(g_chevron, MID, 28, 262, 11))
    svg("ListButton_HL", 300, 50, rounded(300, 50, LIGHT, 10, MID, 2) + icon(g_chevron, WHITE, 28, 262, 11))
    svg("LoginBtn_N", 300, 50, rounded(300, 50, ORANGE, 25))
    svg("LoginBtn_HL", 300, 50, rounded(300, 50, DEEP_ORANGE, 25))
    svg("Close_N", 32, 32, icon(g_cross, WHITE, 32))
    svg("Close_E", 32, 32, f'<circle cx="16" cy="16" r="16" fill="{LIGHT}"/>' + icon(g_cross, WHITE, 32))
    svg("Close_HL", 32, 32, f'<circle cx="16" cy="16" r="16" fill="{DARK}"/>' + icon(g_cross, WHITE, 32))


def backgrounds():
    svg("Pop_BG", 400, 300, rounded(400, 300, WHITE, 12, LIGHT, 2))
    svg("TaskList_BG", 600, 500, rounded(600, 500, CREAM, 12))
    svg("Login_BG", 400, 300, f'<rect width="400" height="300" fill="{LIGHT}"/>'
        f'<circle cx="330" cy="70" r="70" fill="{WHITE}" fill-opacity="0.15"/>'
        f'<circle cx="60" cy="240" r="55" fill="{MID}" fill-opacity="0.25"/>')
    svg("Account_BG", 794, 200, f'<rect width="794" height="200" fill="{DARK}"/>'
        f'<path d="M0 150 Q200 100 400 150 T794 140 V200 H0 Z" fill="{MID}"/>'
        f'<path d="M0 175 Q220 140 420 178 T794 170 V200 H0 Z" fill="{LIGHT}"/>')
    svg("MsgCell_BG", 700, 76, rounded(700, 76, WHITE, 10) + f'<rect x="0" y="12" width="5" height="52" fill="{MID}"/>')
    svg("Transparent", 16, 16, '<rect width="16" height="16" fill="none"/>')


CHANNELS = (g_lamp, g_fan, g_socket, g_tv, g_door, g_pump, g_heater, g_valve, g_motor, g_bell, g_curtain, g_generic)


def channel_and_device_pictures():
    for i, glyph in enumerate(CHANNELS):
        svg(f"Device_img{i}", 80, 80, f'<circle cx="40" cy="40" r="38" fill="{CREAM}"/>' + icon(glyph, MID, 48, 16, 16))
    for i in range(17):
        accent = (MID, ORANGE, DARK, LIGHT)[i % 4]
        leds = "".join(f'<circle cx="{34 + k * 10}" cy="40" r="3" fill="{ORANGE if k <= i % 6 else CREAM}"/>'
                       for k in range(6))
        svg(f"Device_Type{i}", 120, 120,
            f'<rect x="8" y="20" width="104" height="80" rx="12" fill="{accent}"/>'
            f'<rect x="16" y="28" width="88" height="24" rx="5" fill="{DARK}" fill-opacity="0.35"/>' + leds
            + "".join(f'<rect x="{18 + k * 14}" y="96" width="8" height="10" rx="2" fill="{GREY}"/>' for k in range(7))
            + f'<text x="60" y="88" text-anchor="middle" font-family="DejaVu Sans, sans-serif" '
            f'font-weight="bold" font-size="26" fill="{WHITE}">{i}</text>')


def device_list():
    for name, glyph in (("Refresh", g_refresh), ("Add", g_plus), ("Remove", g_minus)):
        svg(f"{name}_N", 40, 40, icon(glyph, WHITE, 40))
        svg(f"{name}_HL", 40, 40, f'<circle cx="20" cy="20" r="20" fill="{MID}"/>' + icon(glyph, LIGHT, 40))
    svg("Main_Boy", 270, 400,
        f'<ellipse cx="135" cy="385" rx="100" ry="12" fill="{DARK}" fill-opacity="0.25"/>'
        f'<rect x="100" y="300" width="28" height="82" rx="10" fill="{DARK}"/>'
        f'<rect x="142" y="300" width="28" height="82" rx="10" fill="{DARK}"/>'
        f'<path d="M80 180 Q80 140 135 140 Q190 140 190 180 V310 H80 Z" fill="{ORANGE}"/>'
        f'<circle cx="135" cy="95" r="42" fill="{CREAM}"/>'
        f'<path d="M93 90 Q95 48 135 50 Q177 48 177 90 Q160 70 135 72 Q110 70 93 90 Z" fill="{DARK}"/>'
        f'<circle cx="120" cy="98" r="4" fill="{INK}"/><circle cx="150" cy="98" r="4" fill="{INK}"/>'
        f'<path d="M124 116 Q135 124 146 116" fill="none" stroke="{INK}" stroke-width="3" stroke-linecap="round"/>'
        f'<path d="M190 190 Q215 215 200 245" fill="none" stroke="{ORANGE}" stroke-width="22" stroke-linecap="round"/>'
        f'<rect x="182" y="225" width="36" height="58" rx="6" fill="{MID}"/>'
        f'<rect x="188" y="232" width="24" height="40" rx="3" fill="{LIGHT}"/>')
    svg("DeviceCell_N", 750, 114, rounded(750, 114, WHITE, 14))
    svg("DeviceCell_S", 750, 114, rounded(750, 114, WHITE, 14, ORANGE, 4))
    svg("CellRemove_N", 40, 40, f'<circle cx="20" cy="20" r="18" fill="{ORANGE}"/>' + icon(g_minus, WHITE, 40))
    svg("CellRemove_HL", 40, 40, f'<circle cx="20" cy="20" r="18" fill="{DEEP_ORANGE}"/>' + icon(g_minus, CREAM, 40))
    svg("WifiOnLine", 40, 40, icon(g_wifi, MID, 40))
    svg("WifiOffLine", 40, 40, icon(g_wifi, GREY, 40) + icon(g_slash, ORANGE, 40))
    svg("NetOnLine", 40, 40, icon(g_cloud, MID, 40))
    svg("NetOffLine", 40, 40, icon(g_cloud, GREY, 40) + icon(g_slash, ORANGE, 40))


def control_panel():
    svg("ControlCell_BG", 340, 98, rounded(340, 98, WHITE, 12, opacity=0.95))
    svg("Power_ON", 80, 80, f'<circle cx="40" cy="40" r="38" fill="{ORANGE}"/>' + icon(g_power, WHITE, 48, 16, 16))
    svg("Power_OFF", 80, 80, f'<circle cx="40" cy="40" r="37" fill="{CREAM}" stroke="{GREY}" stroke-width="2"/>'
        + icon(g_power, GREY, 48, 16, 16))
    svg("Power_HL", 80, 80, f'<circle cx="40" cy="40" r="38" fill="{DARK}"/>' + icon(g_power, LIGHT, 48, 16, 16))
    svg("Lock", 40, 40, icon(g_lock_closed, ORANGE, 40))
    svg("Unlock", 40, 40, icon(g_lock_open, MID, 40))
    svg("LockBlind", 340, 98, rounded(340, 98, DARK, 12, opacity=0.35) + icon(g_lock_closed, WHITE, 40, 150, 29))
    svg("Clock_N", 40, 40, icon(g_clock, MID, 40))
    svg("Clock_HL", 40, 40, icon(g_clock, ORANGE, 40))
    svg("Signal_ON", 80, 80, f'<circle cx="40" cy="40" r="30" fill="{ORANGE}" fill-opacity="0.3"/>'
        f'<circle cx="40" cy="40" r="18" fill="{ORANGE}"/>')
    svg("Signal_OFF", 80, 80, f'<circle cx="40" cy="40" r="18" fill="{GREY}"/>')
    svg("PWMText_N", 120, 40, rounded(120, 40, DARK, 6, LIGHT, 2))
    svg("IR_N", 80, 80, f'<circle cx="40" cy="40" r="38" fill="{CREAM}"/>' + icon(g_remote, MID, 48, 16, 16))
    svg("IR_UN", 80, 80, f'<circle cx="40" cy="40" r="37" fill="{WHITE}" stroke="{GREY}" stroke-width="2" '
        f'stroke-dasharray="6 4"/>' + icon(g_remote, GREY, 48, 16, 16))
    svg("IR_HL", 80, 80, f'<circle cx="40" cy="40" r="38" fill="{ORANGE}"/>' + icon(g_remote, WHITE, 48, 16, 16))
    svg("Edit_N", 40, 40, icon(g_pencil, WHITE, 40))
    svg("Edit_HL", 40, 40, icon(g_pencil, LIGHT, 40))
    svg("Edit_HL2", 40, 40, f'<circle cx="20" cy="20" r="20" fill="{ORANGE}"/>' + icon(g_pencil, WHITE, 32, 4, 4))
    svg("Light_N", 40, 40, icon(g_bulb, WHITE, 40))
    svg("Light_HL", 40, 40, icon(g_bulb, LIGHT, 40))


def timed_tasks():
    svg("Alarm_ON", 60, 60, f'<circle cx="30" cy="30" r="29" fill="{ORANGE}"/>' + icon(g_bell, WHITE, 40, 10, 10))
    svg("Alarm_OFF", 60, 60, f'<circle cx="30" cy="30" r="28" fill="{CREAM}" stroke="{GREY}" stroke-width="2"/>'
        + icon(g_bell, GREY, 40, 10, 10))
    svg("Alarm_HL", 60, 60, f'<circle cx="30" cy="30" r="29" fill="{DARK}"/>' + icon(g_bell, LIGHT, 40, 10, 10))
    svg("Del_N", 40, 40, icon(g_bin, MID, 40))
    svg("Del_HL", 40, 40, icon(g_bin, ORANGE, 40))
    svg("TaskWeek_N", 40, 28, rounded(40, 28, MID, 14))
    svg("TaskWeek_HL", 40, 28, rounded(40, 28, DARK, 14))


def main():
    for family in (left_bar, buttons, backgrounds, channel_and_device_pictures, device_list, control_panel,
                   timed_tasks):
        family()
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.glob("*.svg"):
        old.unlink()
    for name, text in sorted(pictures.items()):
        (OUT / f"{name}.svg").write_text(text, encoding="utf-8")
    print(f"{len(pictures)} pictures in {OUT}")


if __name__ == "__main__":
    main()
