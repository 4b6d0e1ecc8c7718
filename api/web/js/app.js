// The studio-floor page: sign-in, the map with live station states and the alarm, the device list, the
// terminals (switchable with a read-write token) and the recordings. Every text from the LAN (station
// names, serials) is set with textContent, never parsed as HTML.
import {
  request,
  blobUrl,
  followEvents,
  hasToken,
  setToken,
  ApiError,
} from "./api.js";
import { t, setLanguage, language } from "./i18n.js";
import { formatDate, formatIso, parseDate } from "./dates.js";

// The map's scene is fixed at this size in map pixels; placements are given in it.
const SceneWidth = 1800;
const SceneHeight = 950;

const $ = (id) => document.getElementById(id);
const state = {
  stations: new Map(),
  placements: [],
  terminals: new Map(),
  canWrite: false,
  offlineSince: new Map(),
  // The program's active alarms (id -> alarm); null when the server has no alarm list (an older version).
  alarms: null,
  stopEvents: null,
  view: "map",
  conn: "",
  // The last search's answer, shown again when the language changes.
  recordings: null,
};

function el(tag, props = {}, children = []) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === "text") e.textContent = v;
    else if (k === "class") e.className = v;
    else if (k.startsWith("data-")) e.setAttribute(k, v);
    else e[k] = v;
  }
  for (const c of children) e.append(c);
  return e;
}

function showError(target, e) {
  target.textContent =
    e instanceof ApiError && e.code === "unreachable"
      ? t("unreachable")
      : t("loadFailed", { m: e.message });
}

function localTime(iso) {
  return formatIso(iso, language());
}

// A station's name: the name table's; without one, its placement's on the map (as the map labels it).
function stationName(s) {
  return (
    s.name || state.placements.find((p) => p.serial === s.serial)?.name || ""
  );
}

function stationState(serial) {
  const p = state.placements.find((x) => x.serial === serial);
  if (p && p.maintenance) return "maintenance";
  const s = state.stations.get(serial);
  if (s) return s.online ? "online" : "offline";
  return p && p.online ? "online" : "offline";
}

// Stations ringing: the program's station.offline alarms nobody has acknowledged (the program decides:
// placed, silent, not in maintenance); without its list, the placed stations offline.
function alarming() {
  if (state.alarms)
    return [...state.alarms.values()].filter(
      (a) => a.kind === "station.offline" && a.state === "active",
    );
  return state.placements.filter((p) => stationState(p.serial) === "offline");
}

function setAlarm(a) {
  if (!state.alarms || !a || typeof a.id !== "number") return;
  if (a.state === "cleared") state.alarms.delete(a.id);
  else state.alarms.set(a.id, a);
}

// Acknowledged on the program: recorded in its site history with this client, seen by every client.
async function acknowledgeAlarms() {
  try {
    const done = await request("POST", "/api/v1/alarms/acknowledge");
    for (const a of done.acknowledged) setAlarm(a);
    renderAlarm();
  } catch (e) {
    showError($("conn"), e);
  }
}

// --- map ---------------------------------------------------------------------------------------------
function renderMap() {
  const map = $("map");
  for (const m of [...map.querySelectorAll(".station")]) m.remove();
  for (const p of state.placements) {
    const s = stationState(p.serial);
    const name = p.name || state.stations.get(p.serial)?.name || p.serial;
    const marker = el(
      "div",
      {
        class: `station ${s}`,
        "data-serial": p.serial,
        title: `${name}\n${p.serial}\n${t(s)}`,
      },
      [
        el("span", { class: "dot" }),
        el("span", { class: "label", text: name }),
      ],
    );
    marker.style.left = `${(100 * p.x) / SceneWidth}%`;
    marker.style.top = `${(100 * p.y) / SceneHeight}%`;
    map.append(marker);
  }
  renderAlarm();
}

let beepTimer = null;
let audioCtx = null;
function renderAlarm() {
  const n = alarming().length;
  $("alarm").hidden = false;
  $("alarm-count").textContent = String(n);
  $("alarm").classList.toggle("active", n > 0);
  $("alarm-ack").hidden = !(state.alarms && state.canWrite && n > 0);
  const soundOn = $("sound").checked && n > 0;
  if (soundOn && !beepTimer) beepTimer = setInterval(beep, 1000);
  if (!soundOn && beepTimer) {
    clearInterval(beepTimer);
    beepTimer = null;
  }
}

// A short tone made here, so the page needs no sound file from anywhere.
function beep() {
  audioCtx = audioCtx || new AudioContext();
  const osc = audioCtx.createOscillator();
  const gain = audioCtx.createGain();
  osc.frequency.value = 880;
  gain.gain.value = 0.2;
  osc.connect(gain).connect(audioCtx.destination);
  osc.start();
  osc.stop(audioCtx.currentTime + 0.25);
}

// --- devices -----------------------------------------------------------------------------------------
function renderDevices() {
  const body = $("devices");
  body.replaceChildren();
  for (const s of state.stations.values()) {
    const st = stationState(s.serial);
    const types = t("types");
    body.append(
      el("tr", { class: st, "data-serial": s.serial }, [
        el("td", { text: stationName(s) }),
        el("td", { text: s.serial, class: "mono" }),
        el("td", { text: types[s.type] ?? String(s.type) }),
        el("td", { text: t(st) }),
        el("td", { text: localTime(s.lastSeen) }),
      ]),
    );
  }
  if (!state.stations.size)
    body.append(el("tr", {}, [el("td", { colSpan: 5, text: t("noRows") })]));
}

// --- terminals ---------------------------------------------------------------------------------------
function renderTerminals() {
  const box = $("terminals");
  box.replaceChildren();
  $("readonly-note").hidden = state.canWrite;
  for (const term of state.terminals.values()) {
    const toggle = (which) => {
      const b = el("button", {
        type: "button",
        class: `toggle ${term[which] ? "on" : "off"}`,
        text: t(which),
        disabled: !state.canWrite,
      });
      b.setAttribute("aria-pressed", String(!!term[which]));
      b.dataset.which = which;
      b.addEventListener("click", () =>
        switchTerminal(term.id, which, !term[which]),
      );
      return b;
    };
    box.append(
      el("div", { class: "tile", "data-id": String(term.id) }, [
        el("div", {
          class: "tile-name",
          text: term.name || String(term.id),
          title: term.name,
        }),
        el("div", { class: "tile-id", text: `ID ${term.id}` }),
        el("div", { class: "tile-buttons" }, [
          toggle("talk"),
          toggle("listen"),
        ]),
      ]),
    );
  }
  if (!state.terminals.size)
    box.append(el("p", { class: "hint", text: t("noRows") }));
}

async function switchTerminal(id, which, value) {
  try {
    const term = await request("PATCH", `/api/v1/terminals/${id}`, {
      [which]: value,
    });
    state.terminals.set(term.id, term);
    renderTerminals();
  } catch (e) {
    if (e.status === 403) {
      state.canWrite = false;
      renderTerminals();
    }
    showError($("conn"), e);
  }
}

// --- recordings --------------------------------------------------------------------------------------
// The filters' times in the page's form: written again in the new language's form when it changes.
function renderFilterDates() {
  for (const id of ["rec-from", "rec-to"]) {
    const input = $(id);
    const d = parseDate(input.value);
    if (d) input.value = formatDate(d, language());
    input.placeholder = formatDate(new Date(2027, 0, 3, 8, 0, 0), language());
  }
}

function duration(seconds) {
  const ms = Math.round(seconds * 1000);
  const m = Math.floor(ms / 60000);
  const s = Math.floor((ms % 60000) / 1000);
  return `${String(m).padStart(2, "0")}:${String(s).padStart(2, "0")}.${String(ms % 1000).padStart(3, "0")}`;
}

async function searchRecordings(ev) {
  if (ev) ev.preventDefault();
  const from = parseDate($("rec-from").value);
  const to = parseDate($("rec-to").value);
  if (!from || !to) {
    $("rec-error").textContent = t("badDate", {
      f: t(from ? "to" : "from"),
      e: formatDate(new Date(2027, 0, 3, 8, 0, 0), language()),
    });
    return;
  }
  const q = new URLSearchParams({
    from: from.toISOString(),
    to: to.toISOString(),
  });
  for (const [id, key] of [
    ["rec-dev", "devId"],
    ["rec-type", "type"],
    ["rec-zone", "zoneMagic"],
    ["rec-group", "groupId"],
  ])
    if ($(id).value !== "") q.set(key, $(id).value);
  $("rec-error").textContent = "";
  $("recordings").replaceChildren();
  state.recordings = null;
  try {
    state.recordings = await request("GET", `/api/v1/recordings?${q}`);
    renderRecordings();
  } catch (e) {
    showError($("rec-error"), e);
  }
}

function renderRecordings() {
  const res = state.recordings;
  if (!res) return;
  const body = $("recordings");
  body.replaceChildren();
  for (const r of res.recordings) {
    const play = el("button", { type: "button", text: t("play") });
    play.addEventListener("click", () => playRecording(r));
    const dl = el("button", { type: "button", text: t("download") });
    dl.addEventListener("click", () => downloadRecording(r));
    body.append(
      el("tr", { "data-id": r.id }, [
        el("td", { text: localTime(r.start) }),
        el("td", { text: String(r.devId) }),
        el("td", { text: r.type === 1 ? t("proxied") : t("relayed") }),
        el("td", { text: String(r.zoneMagic) }),
        el("td", { text: String(r.groupId) }),
        el("td", { text: duration(r.seconds), class: "num" }),
        el("td", { class: "actions" }, [play, dl]),
      ]),
    );
  }
  if (!res.recordings.length)
    body.append(el("tr", {}, [el("td", { colSpan: 7, text: t("noRows") })]));
  if (res.truncated)
    $("rec-error").textContent = t("truncated", { n: res.recordings.length });
}

function recordingName(r) {
  return `${r.devId} ${r.start.replace(/[:T]/g, "-").slice(0, 19)}.wav`;
}

async function playRecording(r) {
  try {
    const player = $("player");
    if (player.src) URL.revokeObjectURL(player.src);
    player.src = await blobUrl(
      `/api/v1/recordings/${encodeURIComponent(r.id)}/audio`,
    );
    player.onloadedmetadata = () => {
      $("player-info").textContent = t("playing", {
        name: recordingName(r),
        d: duration(player.duration),
      });
      player.dataset.duration = String(player.duration);
    };
    await player.play().catch(() => {});
  } catch (e) {
    showError($("rec-error"), e);
  }
}

async function downloadRecording(r) {
  try {
    const url = await blobUrl(
      `/api/v1/recordings/${encodeURIComponent(r.id)}/audio`,
    );
    const a = el("a", { href: url, download: recordingName(r) });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  } catch (e) {
    showError($("rec-error"), e);
  }
}

// --- live state --------------------------------------------------------------------------------------
async function loadAll() {
  const [stations, map, terminals, alarms] = await Promise.all([
    request("GET", "/api/v1/stations"),
    request("GET", "/api/v1/map"),
    request("GET", "/api/v1/terminals"),
    // A server without the alarm list answers 404: the page then rings by its own rule.
    request("GET", "/api/v1/alarms").catch((e) => {
      if (e.status === 404) return null;
      throw e;
    }),
  ]);
  state.alarms = alarms
    ? new Map(
        alarms.alarms
          .filter((a) => a.state !== "cleared")
          .map((a) => [a.id, a]),
      )
    : null;
  state.stations = new Map(stations.stations.map((s) => [s.serial, s]));
  state.placements = map.placements;
  state.terminals = new Map(terminals.terminals.map((x) => [x.id, x]));
  renderAll();
}

function renderAll() {
  renderMap();
  renderDevices();
  renderTerminals();
  renderRecordings();
  renderFilterDates();
}

function onEvent(type, data) {
  if (type === "station.online" || type === "station.offline") {
    const s = state.stations.get(data.serial);
    if (s) s.online = type === "station.online";
    else
      state.stations.set(data.serial, {
        serial: data.serial,
        name: data.name || "",
        type: -1,
        online: type === "station.online",
        lastSeen: data.time,
      });
    if (s) s.lastSeen = data.time;
    const p = state.placements.find((x) => x.serial === data.serial);
    if (p) p.online = type === "station.online";
    renderMap();
    renderDevices();
  } else if (type === "terminal.status") {
    const term = state.terminals.get(data.id);
    if (term)
      Object.assign(term, {
        status: data.status,
        talk: data.talk,
        listen: data.listen,
      });
    else loadAll().catch(() => {});
    renderTerminals();
  } else if (type.startsWith("alarm.")) {
    setAlarm(data);
    renderAlarm();
  } else if (type === "station.config" || type === "replay.gap") {
    loadAll().catch(() => {});
  }
}

function renderConn() {
  const s = state.conn;
  $("conn").textContent = !s
    ? ""
    : s === "open"
      ? t("connected")
      : s === "refused"
        ? t("tokenRefused")
        : t("reconnecting");
  $("conn").className = `conn ${s || ""}`;
}

function onStreamState(s) {
  state.conn = s;
  renderConn();
  if (s === "open") loadAll().catch((e) => showError($("conn"), e));
  if (s === "refused") signOut(t("tokenRefused"));
}

async function signIn(ev) {
  if (ev) ev.preventDefault();
  const value = $("token").value.trim();
  if (value) setToken(value);
  $("signin-error").textContent = "";
  let system;
  try {
    system = await request("GET", "/api/v1/system");
  } catch (e) {
    setToken("");
    $("signin-error").textContent =
      e.status === 401
        ? t("tokenRefused")
        : e.code === "version"
          ? t("versionUnsupported")
          : t("unreachable");
    return;
  }
  $("token").value = "";
  state.canWrite = system.access === "read-write";
  $("signin").hidden = true;
  $("tabs").hidden = false;
  $("signout").hidden = false;
  $("sound-box").hidden = false;
  loadMapImage();
  show(state.view);
  state.stopEvents = followEvents(onEvent, onStreamState);
}

async function loadMapImage() {
  try {
    $("map-image").src = await blobUrl("/api/v1/map/image");
  } catch {
    $("map-image").removeAttribute("src");
  }
}

function signOut(message = "") {
  if (state.stopEvents) state.stopEvents();
  state.stopEvents = null;
  state.conn = "";
  renderConn();
  setToken("");
  for (const v of document.querySelectorAll(".view")) v.hidden = true;
  $("signin").hidden = false;
  $("tabs").hidden = true;
  $("signout").hidden = true;
  $("sound-box").hidden = true;
  $("alarm").hidden = true;
  $("alarm-ack").hidden = true;
  $("signin-error").textContent = message;
}

function show(view) {
  state.view = view;
  for (const v of document.querySelectorAll(".view"))
    v.hidden = v.id !== `view-${view}`;
  for (const b of document.querySelectorAll("#tabs button"))
    b.classList.toggle("current", b.dataset.view === view);
}

function init() {
  setLanguage(language());
  $("lang").textContent = language() === "zh" ? "EN" : "中文";
  $("lang").addEventListener("click", () => {
    setLanguage(language() === "zh" ? "en" : "zh");
    $("lang").textContent = language() === "zh" ? "EN" : "中文";
    renderAll();
    renderConn();
  });
  $("signin-form").addEventListener("submit", signIn);
  $("signout").addEventListener("click", () => signOut());
  $("sound").addEventListener("change", renderAlarm);
  $("alarm-ack").addEventListener("click", acknowledgeAlarms);
  $("rec-form").addEventListener("submit", searchRecordings);
  for (const b of document.querySelectorAll("#tabs button"))
    b.addEventListener("click", () => show(b.dataset.view));
  const now = new Date();
  $("rec-from").value = formatDate(
    new Date(now.getTime() - 24 * 3600 * 1000),
    language(),
  );
  $("rec-to").value = formatDate(
    new Date(now.getTime() + 60 * 1000),
    language(),
  );
  renderFilterDates();
  if (hasToken()) signIn();
}

init();
