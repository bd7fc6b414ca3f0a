#pragma once

#include <string_view>

// The script the desktop window puts into the page before the page's own scripts run: the page's one
// door to the back end. `invoke` answers with a text whose first letter says success ("o") or failure
// ("e") and whose rest is the JSON answer or the JSON error text; `deliver` is how the window hands
// the page its events.
namespace tessary::desktop {

inline constexpr std::string_view BRIDGE_GLOBAL = "__TESSARY_DESKTOP__";
inline constexpr std::string_view MESSAGE_HANDLER = "tessary";

inline constexpr std::string_view BRIDGE_SCRIPT = R"js((() => {
  if (window.__TESSARY_DESKTOP__ || !window.webkit || !window.webkit.messageHandlers.tessary) return;
  const handler = window.webkit.messageHandlers.tessary;
  const listeners = new Set();
  Object.defineProperty(window, '__TESSARY_DESKTOP__', {
    value: Object.freeze({
      invoke(command, body, binary) {
        return handler.postMessage(JSON.stringify({ command, body, binary: !!binary }));
      },
      onEvent(listener) {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
      deliver(name, payload) {
        for (const listener of [...listeners]) {
          try { listener(name, payload); } catch (error) { console.error(error); }
        }
      },
    }),
  });
})();)js";

} // namespace tessary::desktop
