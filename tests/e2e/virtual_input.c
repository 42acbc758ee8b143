/* One keyboard and one pointer for a whole test session on a Wayland compositor, through its virtual-keyboard
 * and virtual-pointer protocols; the keyboard has the standard US keymap. It reads commands from standard
 * input, one a line, and answers each with "ok" (or "error: ...") once the compositor has taken them:
 *
 *   key KEYS      press and let go, as xdotool does: KEYS is "Escape", "a", "shift", "ctrl+a"; the keys are
 *                 pressed left to right and let go in the same order
 *   press KEYS    press and hold
 *   release KEYS  let go
 *   type TEXT     type each character of TEXT (UTF-8), with Shift where the keymap needs it
 *   move X Y      put the pointer at (X, Y) of the WIDTH x HEIGHT layout given on the command line
 *   button N down|up   press or let go pointer button N, numbered as X numbers them (1 left, 3 right, 8 back)
 *
 * A headless compositor has no input devices; these give its seat a keyboard and a pointer.
 *
 * Why not wtype: each wtype run creates a keyboard of its own, with a keymap made of just the keys it types.
 * On a seat with no other keyboard the client meets wtype's first key only as already held when it binds the
 * new keyboard, so that press never arrives; and GTK 3 keeps resolving shortcuts and key bindings through the
 * keymap it saw first, so with each run's new keymap no accelerator (Ctrl+Q) or binding (Ctrl+L) matches.
 * One keyboard with one full keymap behaves as a real one does. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwp_virtual_keyboard_manager_v1* manager;
static struct zwp_virtual_keyboard_v1* keyboard;
static struct zwlr_virtual_pointer_manager_v1* pointer_manager;
static struct zwlr_virtual_pointer_v1* pointer;
static uint32_t layout_width;
static uint32_t layout_height;
static struct xkb_keymap* keymap;
static struct xkb_state* state;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
  (void)data, (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    pointer_manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

/* The keycode (xkb's, evdev + 8) and shift level that give `sym` in the first layout, or 0. */
static xkb_keycode_t find_key(xkb_keysym_t sym, int* level_out) {
  for (int level = 0; level < 2; ++level) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
         ++code) {
      const xkb_keysym_t* syms = NULL;
      int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, (xkb_level_index_t)level, &syms);
      for (int i = 0; i < n; ++i) {
        if (syms[i] == sym) {
          *level_out = level;
          return code;
        }
      }
    }
  }
  return 0;
}

/* A key goes out as the compositor's own keyboards send it: the key, then the modifiers it changed. */
static void send_key(xkb_keycode_t code, int down) {
  zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code - 8,
                              down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  xkb_state_update_key(state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
  zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                    xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
}

static xkb_keysym_t sym_for_name(const char* name) {
  static const char* const aliases[][2] = {
      {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}, {"super", "Super_L"}};
  for (size_t i = 0; i < sizeof aliases / sizeof aliases[0]; ++i)
    if (strcasecmp(name, aliases[i][0]) == 0) name = aliases[i][1];
  xkb_keysym_t sym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
  if (sym == XKB_KEY_NoSymbol) sym = xkb_keysym_from_name(name, XKB_KEYSYM_CASE_INSENSITIVE);
  return sym;
}

#define MAX_KEYS 8

/* Resolves "ctrl+a" into keycodes; a key that needs Shift gets Shift pressed before it. */
static int parse_keys(char* spec, xkb_keycode_t* codes, int* count) {
  *count = 0;
  for (char* part = strtok(spec, "+"); part; part = strtok(NULL, "+")) {
    xkb_keysym_t sym = sym_for_name(part);
    int level = 0;
    xkb_keycode_t code = sym == XKB_KEY_NoSymbol ? 0 : find_key(sym, &level);
    if (!code || *count + 2 > MAX_KEYS) return -1;
    if (level == 1) codes[(*count)++] = find_key(XKB_KEY_Shift_L, &level);
    codes[(*count)++] = code;
  }
  return *count > 0 ? 0 : -1;
}

static int type_text(const char* text) {
  xkb_keycode_t shift = 0;
  int level = 0;
  shift = find_key(XKB_KEY_Shift_L, &level);
  for (const unsigned char* p = (const unsigned char*)text; *p;) {
    uint32_t c = *p;
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
    ++p;
    for (int i = 0; i < extra; ++i) {
      if ((*p & 0xC0) != 0x80) return -1;
      c = (c << 6) | (*p++ & 0x3F);
    }
    xkb_keycode_t code = find_key(xkb_utf32_to_keysym(c), &level);
    if (!code) return -1;
    if (level == 1) send_key(shift, 1);
    send_key(code, 1);
    send_key(code, 0);
    if (level == 1) send_key(shift, 0);
  }
  return 0;
}

/* Linux's button codes for X's button numbers. */
static int button_code(int number) {
  switch (number) {
    case 1:
      return 0x110; /* BTN_LEFT */
    case 2:
      return 0x112; /* BTN_MIDDLE */
    case 3:
      return 0x111; /* BTN_RIGHT */
    case 8:
      return 0x113; /* BTN_SIDE */
    case 9:
      return 0x114; /* BTN_EXTRA */
    default:
      return -1;
  }
}

static int pointer_command(const char* command, const char* arg) {
  if (strcmp(command, "move") == 0) {
    unsigned x = 0;
    unsigned y = 0;
    if (sscanf(arg, "%u %u", &x, &y) != 2 || x >= layout_width || y >= layout_height) return -1;
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, layout_width, layout_height);
  } else {
    int number = 0;
    char direction[8] = "";
    if (sscanf(arg, "%d %7s", &number, direction) != 2 || button_code(number) < 0) return -1;
    const int down = strcmp(direction, "down") == 0;
    if (!down && strcmp(direction, "up") != 0) return -1;
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), (uint32_t)button_code(number),
                                   down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  }
  zwlr_virtual_pointer_v1_frame(pointer);
  return 0;
}

static int run_command(char* line) {
  char* arg = strchr(line, ' ');
  if (!arg) return -1;
  *arg++ = '\0';
  if (strcmp(line, "type") == 0) return type_text(arg);
  if (strcmp(line, "move") == 0 || strcmp(line, "button") == 0) return pointer_command(line, arg);
  xkb_keycode_t codes[MAX_KEYS];
  int count = 0;
  if (parse_keys(arg, codes, &count) != 0) return -1;
  const int press = strcmp(line, "key") == 0 || strcmp(line, "press") == 0;
  const int release = strcmp(line, "key") == 0 || strcmp(line, "release") == 0;
  if (!press && !release) return -1;
  if (press)
    for (int i = 0; i < count; ++i) send_key(codes[i], 1);
  if (release)
    for (int i = 0; i < count; ++i) send_key(codes[i], 0);
  return 0;
}

static int upload_keymap(void) {
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = "us"};
  keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  if (!keymap) return -1;
  state = xkb_state_new(keymap);
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const size_t size = strlen(text) + 1;
  int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != (ssize_t)size) return -1;
  free(text);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  close(fd);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2 || sscanf(argv[1], "%ux%u", &layout_width, &layout_height) != 2 || !layout_width ||
      !layout_height) {
    fprintf(stderr, "usage: %s WIDTHxHEIGHT (the size of the compositor's layout)\n", argv[0]);
    return 2;
  }
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "cannot connect to the Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (!seat || !manager || !pointer_manager) {
    fprintf(stderr, "the compositor offers no seat, or no virtual keyboards or pointers\n");
    return 1;
  }
  keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
  pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager, seat);
  if (upload_keymap() != 0) {
    fprintf(stderr, "cannot make the keymap\n");
    return 1;
  }
  wl_display_roundtrip(display);
  setvbuf(stdout, NULL, _IOLBF, 0);
  printf("ready\n");

  char* line = NULL;
  size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&line, &capacity, stdin)) > 0) {
    if (line[length - 1] == '\n') line[length - 1] = '\0';
    const int result = run_command(line);
    if (wl_display_roundtrip(display) < 0) {
      fprintf(stderr, "the compositor went away\n");
      return 1;
    }
    printf(result == 0 ? "ok\n" : "error: %s\n", line);
  }
  free(line);
  zwlr_virtual_pointer_v1_destroy(pointer);
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_disconnect(display);
  return 0;
}
