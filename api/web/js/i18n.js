// The page's texts in the program's two languages; Chinese is the source and the default.
const texts = {
  zh: {
    map: "网络监控",
    devices: "设备列表",
    terminals: "终端控制",
    recordings: "录音管理",
    alarming: "告警基站",
    sound: "告警声音",
    acknowledge: "确认告警",
    signout: "退出",
    signinTitle: "登录 VelMs",
    token: "访问令牌",
    signin: "登录",
    tokenHint: "令牌在 VelMs 的 系统设置 中生成；只保存在本浏览器标签页中。",
    name: "名称",
    serial: "序列号",
    type: "类型",
    state: "状态",
    lastSeen: "最后上报",
    readOnly: "只读令牌：不能切换终端。",
    from: "开始时间",
    to: "结束时间",
    devId: "设备ID",
    voiceType: "语音类型",
    all: "全部",
    relayed: "中转",
    proxied: "代理",
    zone: "区域密码",
    group: "组号",
    search: "搜索",
    start: "时间",
    duration: "时长",
    play: "播放",
    download: "下载",
    online: "在线",
    offline: "离线",
    maintenance: "维护",
    talk: "讲话",
    listen: "收听",
    connected: "已连接",
    reconnecting: "重新连接中…",
    tokenRefused: "令牌被拒绝",
    unreachable: "无法连接 VelMs",
    versionUnsupported: "VelMs 版本不支持此页面",
    forbidden: "此令牌只能查看",
    noRows: "没有记录",
    truncated: "只显示前 {n} 条",
    loadFailed: "加载失败：{m}",
    badDate: "{f}的格式应为 {e}",
    since: "离线起",
    types: [
      "基站",
      "中继",
      "矩阵",
      "面板",
      "有线主机",
      "有线分机",
      "语音转换器",
    ],
    playing: "{name}，时长 {d}",
  },
  en: {
    map: "Network map",
    devices: "Devices",
    terminals: "Terminals",
    recordings: "Recordings",
    alarming: "Alarming",
    sound: "Alarm sound",
    acknowledge: "Acknowledge",
    signout: "Sign out",
    signinTitle: "Sign in to VelMs",
    token: "Access token",
    signin: "Sign in",
    tokenHint:
      "Tokens are made in VelMs settings (系统设置); kept in this browser tab only.",
    name: "Name",
    serial: "Serial",
    type: "Type",
    state: "State",
    lastSeen: "Last seen",
    readOnly: "Read-only token: terminals cannot be switched.",
    from: "From",
    to: "To",
    devId: "Device ID",
    voiceType: "Voice type",
    all: "All",
    relayed: "Relayed",
    proxied: "Proxied",
    zone: "Zone",
    group: "Group",
    search: "Search",
    start: "Start",
    duration: "Duration",
    play: "Play",
    download: "Download",
    online: "Online",
    offline: "Offline",
    maintenance: "Maintenance",
    talk: "Talk",
    listen: "Listen",
    connected: "Connected",
    reconnecting: "Reconnecting…",
    tokenRefused: "Token refused",
    unreachable: "VelMs unreachable",
    versionUnsupported: "This VelMs does not support this page",
    forbidden: "This token may only read",
    noRows: "Nothing found",
    truncated: "Only the first {n} shown",
    loadFailed: "Could not load: {m}",
    badDate: "{f}: write the time as {e}",
    since: "offline since",
    types: [
      "Base station",
      "Repeater",
      "Matrix",
      "Panel",
      "Wired host",
      "Wired extension",
      "Voice converter",
    ],
    playing: "{name}, length {d}",
  },
};

let lang = (sessionStorage.getItem("velms.lang") || navigator.language || "zh")
  .toLowerCase()
  .startsWith("zh")
  ? "zh"
  : "en";

export function language() {
  return lang;
}

export function setLanguage(next) {
  lang = next === "en" ? "en" : "zh";
  sessionStorage.setItem("velms.lang", lang);
  document.documentElement.lang = lang === "zh" ? "zh-CN" : "en";
  for (const el of document.querySelectorAll("[data-i18n]"))
    el.textContent = t(el.dataset.i18n);
}

export function t(key, values = {}) {
  const v = texts[lang][key] ?? texts.zh[key] ?? key;
  return typeof v === "string"
    ? v.replace(/\{(\w+)\}/g, (_, k) => String(values[k] ?? ""))
    : v;
}
