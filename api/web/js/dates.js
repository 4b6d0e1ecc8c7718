// The page's one way to show and read a time, in the page's language: English as "03 Jan 2027 20:25:33",
// Chinese as the program writes it, "2027-01-03 20:25:33"; both in the browser's local time. Filters and rows
// use the same form, and no time is ever shown in the API's ISO form.
const Months = [
  "Jan",
  "Feb",
  "Mar",
  "Apr",
  "May",
  "Jun",
  "Jul",
  "Aug",
  "Sep",
  "Oct",
  "Nov",
  "Dec",
];

const pad = (n) => String(n).padStart(2, "0");

export function formatDate(d, lang) {
  if (!(d instanceof Date) || Number.isNaN(d.getTime())) return "";
  const time = `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
  return lang === "en"
    ? `${pad(d.getDate())} ${Months[d.getMonth()]} ${d.getFullYear()} ${time}`
    : `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${time}`;
}

// An API time (ISO 8601 with its offset) in the page's form; "" for anything else.
export function formatIso(iso, lang) {
  return iso ? formatDate(new Date(iso), lang) : "";
}

const English =
  /^(\d{1,2}) ([A-Za-z]{3}) (\d{4}) (\d{1,2}):(\d{2})(?::(\d{2}))?$/;
const Chinese = /^(\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{2})(?::(\d{2}))?$/;

// A time typed in either language's form (seconds may be left out) as a local Date; null when it is not one,
// or names a day or hour that does not exist (31 Feb, 24:00).
export function parseDate(text) {
  const s = String(text).trim().replace(/\s+/g, " ");
  if (s.length > 32) return null;
  let y, mo, d, h, mi, sec;
  let m = English.exec(s);
  if (m) {
    mo = Months.findIndex((x) => x.toLowerCase() === m[2].toLowerCase());
    if (mo < 0) return null;
    [d, y, h, mi, sec] = [m[1], m[3], m[4], m[5], m[6] ?? "0"].map(Number);
  } else if ((m = Chinese.exec(s))) {
    [y, mo, d, h, mi, sec] = [m[1], m[2], m[3], m[4], m[5], m[6] ?? "0"].map(
      Number,
    );
    mo -= 1;
  } else {
    return null;
  }
  if (h > 23 || mi > 59 || sec > 59) return null;
  const out = new Date(y, mo, d, h, mi, sec);
  return out.getFullYear() === y && out.getMonth() === mo && out.getDate() === d
    ? out
    : null;
}
