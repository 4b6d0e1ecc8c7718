// The page's time form, without a browser: what is shown and what a filter accepts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { formatDate, formatIso, parseDate } from "../../api/web/js/dates.js";

test("a time is shown in each language's one form, never in ISO form", () => {
  for (const [d, en, zh] of [
    [
      new Date(2027, 0, 3, 8, 5, 9),
      "03 Jan 2027 08:05:09",
      "2027-01-03 08:05:09",
    ],
    [
      new Date(2026, 11, 31, 23, 59, 59),
      "31 Dec 2026 23:59:59",
      "2026-12-31 23:59:59",
    ],
  ]) {
    assert.equal(formatDate(d, "en"), en);
    assert.equal(formatDate(d, "zh"), zh);
  }
  const iso = "2027-01-03T08:05:09+01:00";
  for (const lang of ["en", "zh"]) {
    assert.doesNotMatch(formatIso(iso, lang), /T/);
    assert.equal(formatIso(iso, lang), formatDate(new Date(iso), lang));
    assert.equal(formatIso("not a time", lang), "");
    assert.equal(formatIso("", lang), "");
  }
});

test("a filter reads either form back to the same time", () => {
  const d = new Date(2027, 1, 28, 14, 30, 0);
  for (const lang of ["en", "zh"])
    assert.equal(parseDate(formatDate(d, lang))?.getTime(), d.getTime());
  for (const [text, want] of [
    ["3 jan 2027 8:05", new Date(2027, 0, 3, 8, 5, 0)],
    ["  03  Jan 2027   08:05:09 ", new Date(2027, 0, 3, 8, 5, 9)],
    ["2027-1-3 8:05", new Date(2027, 0, 3, 8, 5, 0)],
  ])
    assert.equal(parseDate(text)?.getTime(), want.getTime(), text);
});

test("a filter refuses what is not a time of a real day", () => {
  for (const text of [
    "2027-01-03T08:05",
    "2027-01-03T08:05:00Z",
    "31 Feb 2027 10:00",
    "2027-02-29 10:00",
    "03 Foo 2027 10:00",
    "2027-01-03 24:00",
    "2027-01-03 10:60",
    "2027-01-03",
    "",
    "1".repeat(40),
  ])
    assert.equal(parseDate(text), null, text);
});
