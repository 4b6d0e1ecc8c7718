// The page's only way to VelMs: the same API any other client uses, with the token in the Authorization
// header (never in a URL, so it stays out of logs and history).

export class ApiError extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

let token = sessionStorage.getItem("velms.token") || "";

export function hasToken() {
  return token !== "";
}
export function setToken(value) {
  token = value;
  if (value) sessionStorage.setItem("velms.token", value);
  else sessionStorage.removeItem("velms.token");
}

function headers(extra = {}) {
  return { Authorization: `Bearer ${token}`, ...extra };
}

export async function request(method, path, body) {
  let res;
  try {
    res = await fetch(path, {
      method,
      headers: headers(
        body === undefined ? {} : { "Content-Type": "application/json" },
      ),
      body: body === undefined ? undefined : JSON.stringify(body),
      cache: "no-store",
    });
  } catch (e) {
    throw new ApiError(0, "unreachable", String(e.message || e));
  }
  if (res.status === 204) return null;
  const text = await res.text();
  let json = null;
  try {
    json = text ? JSON.parse(text) : null;
  } catch {
    throw new ApiError(
      res.status,
      res.status === 404 ? "version" : "protocol",
      `HTTP ${res.status}`,
    );
  }
  if (!res.ok) {
    const e = (json && json.error) || {};
    throw new ApiError(
      res.status,
      e.code || (res.status === 404 ? "version" : "http"),
      e.field ? `${e.field}: ${e.message}` : e.message || `HTTP ${res.status}`,
    );
  }
  return json;
}

// Audio and images need the header too, so they are fetched and handed to the element as a blob URL.
export async function blobUrl(path) {
  const res = await fetch(path, { headers: headers(), cache: "no-store" });
  if (!res.ok) throw new ApiError(res.status, "http", `HTTP ${res.status}`);
  return URL.createObjectURL(await res.blob());
}

// Server-Sent Events over fetch (EventSource cannot send a header). Reconnects with Last-Event-ID, so the
// server replays what was missed; onEvent(type, data), onState('open'|'retry'|'refused').
export function followEvents(onEvent, onState) {
  let lastId = null;
  let stopped = false;
  let delay = 250;
  let controller = null;
  async function run() {
    while (!stopped) {
      controller = new AbortController();
      try {
        const h = headers({ Accept: "text/event-stream" });
        if (lastId !== null) h["Last-Event-ID"] = lastId;
        const res = await fetch("/api/v1/events", {
          headers: h,
          signal: controller.signal,
          cache: "no-store",
        });
        if (res.status === 401) {
          onState("refused");
          return;
        }
        if (!res.ok || !res.body) throw new Error(`HTTP ${res.status}`);
        onState("open");
        delay = 250;
        const reader = res.body
          .pipeThrough(new TextDecoderStream())
          .getReader();
        let buffer = "";
        let ev = { id: null, type: "message", data: [] };
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          buffer += value;
          if (buffer.length > 1 << 20) throw new Error("event line too long");
          let nl;
          while ((nl = buffer.indexOf("\n")) >= 0) {
            const line = buffer.slice(0, nl).replace(/\r$/, "");
            buffer = buffer.slice(nl + 1);
            if (line === "") {
              if (ev.id !== null) lastId = ev.id;
              if (ev.data.length) {
                let data = null;
                try {
                  data = JSON.parse(ev.data.join("\n"));
                } catch {
                  data = null;
                }
                if (data !== null) onEvent(ev.type, data);
              }
              ev = { id: null, type: "message", data: [] };
            } else if (!line.startsWith(":")) {
              const i = line.indexOf(":");
              const field = i < 0 ? line : line.slice(0, i);
              const v = i < 0 ? "" : line.slice(i + 1).replace(/^ /, "");
              if (field === "data") ev.data.push(v);
              else if (field === "event") ev.type = v;
              else if (field === "id") ev.id = v;
            }
          }
        }
      } catch (e) {
        if (stopped) return;
        void e;
      }
      if (stopped) return;
      onState("retry");
      await new Promise((r) => setTimeout(r, delay));
      delay = Math.min(delay * 2, 5000);
    }
  }
  run();
  return () => {
    stopped = true;
    if (controller) controller.abort();
  };
}
