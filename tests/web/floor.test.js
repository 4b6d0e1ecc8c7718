// The floor web page in the system's Chromium, against a real VelMs with a simulated fleet
// (tests/support/with-velms-netns.sh provides both in network namespaces of their own).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { formatDate } from "../../api/web/js/dates.js";

const base = process.env.VELMS_API_URL;
const skip = base
  ? false
  : "needs VELMS_API_URL (run through tests/support/with-velms-netns.sh)";
const shots = process.env.VELMS_SHOTS || "";
const token = process.env.VELMS_TOKEN;
const readToken = process.env.VELMS_READ_TOKEN;

function chromiumPath() {
  for (const p of [
    process.env.CHROMIUM,
    "/usr/bin/chromium",
    "/usr/bin/chromium-browser",
  ])
    if (p && fs.existsSync(p)) return p;
  throw new Error("no chromium found (set CHROMIUM)");
}

function api(method, p, body, tok = token) {
  return new Promise((resolve, reject) => {
    const data =
      body === undefined ? undefined : Buffer.from(JSON.stringify(body));
    const req = http.request(
      new URL(p, base),
      {
        method,
        headers: {
          Authorization: `Bearer ${tok}`,
          ...(data ? { "Content-Type": "application/json" } : {}),
        },
      },
      (res) => {
        let text = "";
        res.on("data", (c) => (text += c));
        res.on("end", () =>
          resolve({
            status: res.statusCode,
            headers: res.headers,
            json: text ? JSON.parse(text) : null,
          }),
        );
      },
    );
    req.on("error", reject);
    if (data) req.write(data);
    req.end();
  });
}

// Times at which the program announced events, read from the event stream the way any client reads it.
function watchEvents(seen) {
  const req = http.request(
    new URL("/api/v1/events", base),
    {
      headers: {
        Authorization: `Bearer ${token}`,
        Accept: "text/event-stream",
      },
    },
    (res) => {
      let buffer = "";
      res.setEncoding("utf8");
      res.on("data", (c) => {
        buffer += c;
        let i;
        while ((i = buffer.indexOf("\n\n")) >= 0) {
          const block = buffer.slice(0, i);
          buffer = buffer.slice(i + 2);
          const type = /^event: (.*)$/m.exec(block)?.[1];
          const data = /^data: (.*)$/m.exec(block)?.[1];
          if (type && data)
            seen.push({ type, data: JSON.parse(data), at: Date.now() });
        }
      });
    },
  );
  req.end();
  return () => req.destroy();
}

function simulator(command) {
  fs.appendFileSync(process.env.VELSIM_CMD, command + "\n");
}

async function until(what, predicate, ms = 15000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await predicate()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`timed out waiting for ${what}`);
}

let browser;
const serials = () =>
  fs
    .readFileSync(process.env.VELSIM_SERIALS, "utf8")
    .split("\n")
    .filter(Boolean);

before(async () => {
  if (skip) return;
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--autoplay-policy=no-user-gesture-required",
  ];
  // Chromium refuses to start as root with its sandbox; the project's users are not root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    userDataDir: fs.mkdtempSync("/tmp/velms-chromium-"),
  });
  await api("POST", "/api/v1/discovery");
  await until(
    "the simulated stations registered",
    async () =>
      (await api("GET", "/api/v1/stations")).json.stations.length >=
      serials().length,
  );
});

after(async () => {
  if (browser) await browser.close();
});

async function signedIn(tok, viewport = { width: 1280, height: 800 }) {
  const page = await browser.newPage();
  const problems = [];
  page.on("console", (m) => {
    if (m.type() === "error")
      problems.push(`${m.text()} ${m.location()?.url ?? ""}`);
  });
  page.on("pageerror", (e) => problems.push(String(e)));
  await page.setViewport(viewport);
  await page.goto(base + "/", { waitUntil: "networkidle0" });
  await page.type("#token", tok);
  await page.click("#signin-form button[type=submit]");
  await page.waitForSelector("#tabs:not([hidden])");
  await page.waitForFunction(() =>
    document.querySelector("#conn").classList.contains("open"),
  );
  return { page, problems };
}

async function shot(page, name) {
  if (!shots) return;
  fs.mkdirSync(shots, { recursive: true });
  await page.screenshot({
    path: path.join(shots, `${name}.png`),
    fullPage: true,
  });
}

test(
  "the page is served with a strict policy and no inline script",
  { skip },
  async () => {
    const res = await new Promise((resolve) =>
      http.get(new URL("/", base), resolve),
    );
    let html = "";
    for await (const c of res) html += c;
    assert.equal(res.statusCode, 200);
    const csp = res.headers["content-security-policy"] || "";
    assert.match(csp, /default-src 'self'/);
    assert.match(csp, /script-src 'self'(;|$)/);
    assert.doesNotMatch(csp, /unsafe-inline|unsafe-eval/);
    assert.doesNotMatch(
      html,
      /<script(?![^>]*\bsrc=)[^>]*>/,
      "no inline script",
    );
    assert.doesNotMatch(
      html,
      /https?:\/\/(?!www\.w3\.org)/,
      "nothing from an outside address",
    );
  },
);

test("a wrong token is refused on the sign-in form", { skip }, async () => {
  const page = await browser.newPage();
  await page.goto(base + "/", { waitUntil: "networkidle0" });
  await page.type("#token", "wrong-token");
  await page.click("#signin-form button[type=submit]");
  await page.waitForFunction(
    () => document.querySelector("#signin-error").textContent.length > 0,
  );
  assert.equal(await page.$eval("#tabs", (e) => e.hidden), true);
  await page.close();
});

test(
  "a hostile station name shows as text on the map and in the list",
  { skip },
  async () => {
    const { page, problems } = await signedIn(token);
    const first = serials()[0];
    await page.waitForSelector(`.station[data-serial="${first}"]`);
    const label = await page.$eval(
      `.station[data-serial="${first}"] .label`,
      (e) => ({ text: e.textContent, children: e.children.length }),
    );
    assert.equal(label.text, 'Stage <b>&amp;</b> "A"');
    assert.equal(label.children, 0, "no element was made from the name");
    // The name table has no name for it: the device list names it by its placement, as the map does.
    const listed = (await api("GET", `/api/v1/stations/${first}`)).json;
    assert.equal(listed.name, "");
    await page.click("#tabs button[data-view=devices]");
    const row = await page.waitForSelector(
      `#devices tr[data-serial="${first}"]`,
    );
    assert.deepEqual(
      await row.$eval("td", (e) => ({
        text: e.textContent,
        children: e.children.length,
      })),
      { text: 'Stage <b>&amp;</b> "A"', children: 0 },
    );
    assert.deepEqual(problems, []);
    await page.close();
  },
);

test(
  "a station going offline shows on the map within a second of the program seeing it",
  { skip, timeout: 40000 },
  async () => {
    const { page } = await signedIn(token);
    const first = serials()[0];
    await page.waitForSelector(`.station[data-serial="${first}"].online`);
    await page.evaluate((serial) => {
      window.offlineAt = 0;
      new MutationObserver(() => {
        const m = document.querySelector(`.station[data-serial="${serial}"]`);
        if (m && m.classList.contains("offline") && !window.offlineAt)
          window.offlineAt = Date.now();
      }).observe(document.getElementById("map"), {
        subtree: true,
        childList: true,
        attributes: true,
      });
    }, first);
    const seen = [];
    const stop = watchEvents(seen);
    simulator("silence 0");
    await until(
      "the program announcing the station offline",
      () =>
        seen.some(
          (e) => e.type === "station.offline" && e.data.serial === first,
        ),
      25000,
    );
    await page.waitForFunction(() => window.offlineAt > 0, { timeout: 5000 });
    const programAt = seen.find((e) => e.type === "station.offline").at;
    const pageAt = await page.evaluate(() => window.offlineAt);
    assert.ok(
      pageAt - programAt < 1000,
      `page showed it ${pageAt - programAt} ms after the program`,
    );
    assert.equal(await page.$eval("#alarm-count", (e) => e.textContent), "1");
    await shot(page, "map-alarm-desktop");
    // Acknowledged from the page: on the program itself, so the count falls and the alarm is listed so.
    await page.click("#alarm-ack");
    await page.waitForFunction(
      () => document.getElementById("alarm-count").textContent === "0",
      { timeout: 5000 },
    );
    const listed = await api("GET", "/api/v1/alarms");
    const offline = listed.json.alarms.find(
      (a) => a.kind === "station.offline" && a.subject === first,
    );
    assert.equal(offline?.state, "acknowledged");
    assert.ok(await page.$eval("#alarm-ack", (e) => e.hidden));
    stop();
    simulator("resume 0");
    await page.waitForSelector(`.station[data-serial="${first}"].online`, {
      timeout: 20000,
    });
    await page.close();
  },
);

test(
  "a terminal switched on the page reaches the devices",
  { skip },
  async () => {
    await api("POST", "/api/v1/terminals", {
      id: 51,
      name: "摄像 51 <i>x</i>",
    });
    const { page } = await signedIn(token);
    await page.click("#tabs button[data-view=terminals]");
    await page.waitForSelector('.tile[data-id="51"]');
    assert.equal(
      await page.$eval('.tile[data-id="51"] .tile-name', (e) => e.textContent),
      "摄像 51 <i>x</i>",
    );
    await page.click('.tile[data-id="51"] button[data-which=talk]');
    await page.waitForSelector(
      '.tile[data-id="51"] button[data-which=talk].off',
    );
    // 3: listen only, as the broadcast carries it to the devices.
    await until("the broadcast with 51 listening only", () =>
      /status=3 count=\d+ ids=[\d,]*\b51\b/.test(
        fs.readFileSync(process.env.VELSIM_LOG, "utf8"),
      ),
    );
    assert.equal((await api("GET", "/api/v1/terminals/51")).json.talk, false);
    await page.close();
  },
);

test(
  "a read-only token sees the terminals but cannot switch them",
  { skip },
  async () => {
    const { page } = await signedIn(readToken);
    await page.click("#tabs button[data-view=terminals]");
    await page.waitForSelector('.tile[data-id="51"]');
    assert.equal(
      await page.$eval(
        '.tile[data-id="51"] button[data-which=listen]',
        (b) => b.disabled,
      ),
      true,
    );
    assert.equal(await page.$eval("#readonly-note", (e) => e.hidden), false);
    const status = await page.evaluate(
      async (t) =>
        (
          await fetch("/api/v1/terminals/51", {
            method: "PATCH",
            headers: {
              Authorization: `Bearer ${t}`,
              "Content-Type": "application/json",
            },
            body: '{"listen":false}',
          })
        ).status,
      readToken,
    );
    assert.equal(status, 403);
    assert.equal((await api("GET", "/api/v1/terminals/51")).json.listen, true);
    await page.close();
  },
);

test(
  "a recording plays in the browser with its length",
  { skip, timeout: 40000 },
  async () => {
    await api("PUT", "/api/v1/recording", { on: true });
    simulator("talk 1 1234 5 3");
    await until(
      "the recording closed",
      async () => {
        const now = new Date();
        const from = new Date(now.getTime() - 3600e3).toISOString();
        const to = new Date(now.getTime() + 3600e3).toISOString();
        const r = await api(
          "GET",
          `/api/v1/recordings?from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`,
        );
        return (
          r.status === 200 && r.json.recordings.some((x) => x.seconds >= 2.9)
        );
      },
      30000,
    );
    const { page, problems } = await signedIn(token);
    await page.click("#tabs button[data-view=recordings]");
    await page.click("#rec-form button[type=submit]");
    await page.waitForSelector("#recordings tr[data-id] button");
    await page.click("#recordings tr[data-id] button");
    await page.waitForFunction(
      () => Number(document.querySelector("#player").dataset.duration) > 0,
      { timeout: 10000 },
    );
    const seconds = await page.$eval("#player", (p) =>
      Number(p.dataset.duration),
    );
    assert.ok(
      Math.abs(seconds - 3) < 0.25,
      `the page reports ${seconds} s for a 3 s talk`,
    );
    assert.deepEqual(problems, []);
    await page.close();
  },
);

test(
  "times show in one form per language, in the filters and the rows alike",
  { skip },
  async () => {
    const { page, problems } = await signedIn(token);
    const forms = {
      zh: /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/,
      en: /^\d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2}$/,
    };
    await page.waitForSelector("#devices tr[data-serial]");
    await page.click("#tabs button[data-view=recordings]");
    for (const lang of ["zh", "en"]) {
      if (
        (await page.$eval("html", (h) => h.lang)).startsWith("zh") !==
        (lang === "zh")
      )
        await page.click("#lang");
      await page.click("#rec-form button[type=submit]");
      await page.waitForSelector("#recordings tr[data-id]");
      const shown = await page.evaluate(() => ({
        filters: [
          document.getElementById("rec-from").value,
          document.getElementById("rec-to").value,
        ],
        rows: [
          ...document.querySelectorAll(
            "#recordings tr[data-id] td:first-child",
          ),
        ].map((td) => td.textContent),
        devices: [
          ...document.querySelectorAll(
            "#devices tr[data-serial] td:nth-child(5)",
          ),
        ].map((td) => td.textContent),
        all: document.body.textContent,
      }));
      assert.ok(shown.rows.length > 0 && shown.devices.length > 0);
      for (const x of [...shown.filters, ...shown.rows, ...shown.devices])
        assert.match(x, forms[lang], `${lang}: ${x}`);
      assert.doesNotMatch(shown.all, /\d{4}-\d{2}-\d{2}T\d{2}/);
    }
    // Typed in the English form, the filter finds the recording again; an ISO time is refused, with the form.
    const now = Date.now();
    for (const [id, at] of [
      ["#rec-from", now - 3600e3],
      ["#rec-to", now + 3600e3],
    ]) {
      await page.$eval(id, (e) => (e.value = ""));
      await page.type(id, formatDate(new Date(at), "en"));
    }
    await page.$eval("#recordings", (e) => e.replaceChildren());
    await page.click("#rec-form button[type=submit]");
    await page.waitForSelector("#recordings tr[data-id]");
    await page.$eval("#rec-to", (e) => (e.value = ""));
    await page.type("#rec-to", new Date(now).toISOString().slice(0, 16));
    await page.click("#rec-form button[type=submit]");
    assert.match(
      await page.$eval("#rec-error", (e) => e.textContent),
      /^To: write the time as 03 Jan 2027 08:00:00$/,
    );
    assert.deepEqual(problems, []);
    await page.close();
  },
);

test(
  "every view in both languages on a phone and a desktop",
  { skip: skip || !shots },
  async () => {
    for (const [size, viewport] of [
      ["desktop", { width: 1280, height: 800 }],
      ["phone", { width: 390, height: 844, isMobile: true, hasTouch: true }],
    ]) {
      const { page, problems } = await signedIn(token, viewport);
      for (const lang of ["zh", "en"]) {
        if (
          (await page.$eval("html", (h) => h.lang)).startsWith("zh") !==
          (lang === "zh")
        )
          await page.click("#lang");
        for (const view of ["map", "devices", "terminals", "recordings"]) {
          await page.click(`#tabs button[data-view=${view}]`);
          if (view === "recordings") {
            await page.click("#rec-form button[type=submit]");
            await page.waitForSelector("#recordings tr");
          }
          if (view === "map")
            await page.waitForFunction(
              () => document.querySelector("#map-image").complete,
            );
          await shot(page, `${view}-${size}-${lang}`);
        }
      }
      assert.deepEqual(problems, []);
      await page.close();
    }
  },
);
