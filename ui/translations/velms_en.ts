<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AlarmTexts</name>
    <message>
        <source>基站离线</source>
        <translation>Base station offline</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Disk space low</translation>
    </message>
    <message>
        <source>录音索引不可用</source>
        <translation>Recording index unusable</translation>
    </message>
    <message>
        <source>录音文件写入失败</source>
        <translation>Recording file not written</translation>
    </message>
    <message>
        <source>日志文件写入失败</source>
        <translation>Log file not written</translation>
    </message>
    <message>
        <source>设置文件写入失败</source>
        <translation>Settings file not written</translation>
    </message>
    <message>
        <source>其他告警</source>
        <translation>Other alarm</translation>
    </message>
    <message>
        <source>告警中</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>已确认</source>
        <translation>Acknowledged</translation>
    </message>
    <message>
        <source>已清除</source>
        <translation>Cleared</translation>
    </message>
    <message>
        <source>%1天 %2</source>
        <translation>%1 d %2</translation>
    </message>
    <message>
        <source>从未上报</source>
        <translation>never reported</translation>
    </message>
</context>
<context>
    <name>DevCfg</name>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>等级0</source>
        <translation>Level 0</translation>
    </message>
    <message>
        <source>等级1</source>
        <translation>Level 1</translation>
    </message>
    <message>
        <source>等级2</source>
        <translation>Level 2</translation>
    </message>
    <message>
        <source>不使用背景声抑制功能</source>
        <translation>No background suppression</translation>
    </message>
    <message>
        <source>背景声抑制程度1%</source>
        <translation>Background suppression 1%</translation>
    </message>
    <message>
        <source>背景声抑制程度2%</source>
        <translation>Background suppression 2%</translation>
    </message>
    <message>
        <source>背景声抑制程度3%</source>
        <translation>Background suppression 3%</translation>
    </message>
    <message>
        <source>背景声抑制程度4%</source>
        <translation>Background suppression 4%</translation>
    </message>
    <message>
        <source>背景声抑制程度5%</source>
        <translation>Background suppression 5%</translation>
    </message>
    <message>
        <source>标准模式</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>独立指挥</source>
        <translation>Independent command</translation>
    </message>
    <message>
        <source>临时模式一</source>
        <translation>Temporary mode 1</translation>
    </message>
    <message>
        <source>临时模式二</source>
        <translation>Temporary mode 2</translation>
    </message>
    <message>
        <source>矩阵模式</source>
        <translation>Matrix</translation>
    </message>
    <message>
        <source>空</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>25针并口输入模式</source>
        <translation>25-pin parallel input</translation>
    </message>
    <message>
        <source>BMD_Tally格式</source>
        <translation>BMD Tally</translation>
    </message>
    <message>
        <source>ZAMO_Tally标准格式</source>
        <translation>ZAMO Tally standard</translation>
    </message>
    <message>
        <source>北京凯迪切换台</source>
        <translation>Beijing Kaidi switcher</translation>
    </message>
    <message>
        <source>ZAMO_Tally简易格式</source>
        <translation>ZAMO Tally simple</translation>
    </message>
    <message>
        <source>ZAMO UDP格式</source>
        <translation>ZAMO UDP</translation>
    </message>
    <message>
        <source>广州亚广导播键盘</source>
        <translation>Guangzhou Yaguang control keyboard</translation>
    </message>
    <message>
        <source>哈尔滨尼佳</source>
        <translation>Harbin Nijia</translation>
    </message>
    <message>
        <source>中帝威RS485</source>
        <translation>Zhongdiwei RS485</translation>
    </message>
    <message>
        <source>逻兰串口RS232</source>
        <translation>Roland serial RS232</translation>
    </message>
    <message>
        <source>主机远程Tally</source>
        <translation>Host remote Tally</translation>
    </message>
    <message>
        <source>ZAMO_Tally标准格式(外接)</source>
        <translation>ZAMO Tally standard (external)</translation>
    </message>
    <message>
        <source>通断模式</source>
        <translation>Open/closed contact</translation>
    </message>
    <message>
        <source>高低电平模式</source>
        <translation>High/low level</translation>
    </message>
    <message>
        <source>1～12 路tally信号</source>
        <translation>Tally signals 1-12</translation>
    </message>
    <message>
        <source>13～24 路tally信号</source>
        <translation>Tally signals 13-24</translation>
    </message>
    <message>
        <source>25～36 路tally信号</source>
        <translation>Tally signals 25-36</translation>
    </message>
    <message>
        <source>37～40 路tally信号</source>
        <translation>Tally signals 37-40</translation>
    </message>
    <message>
        <source>无线主机</source>
        <translation>Wireless base</translation>
    </message>
    <message>
        <source>中继台</source>
        <translation>Repeater</translation>
    </message>
    <message>
        <source>VEL矩阵主机</source>
        <translation>VEL matrix host</translation>
    </message>
    <message>
        <source>控制面板</source>
        <translation>Control panel</translation>
    </message>
    <message>
        <source>有线主机</source>
        <translation>Wired host</translation>
    </message>
    <message>
        <source>有线分机</source>
        <translation>Wired extension</translation>
    </message>
    <message>
        <source>语音转换器</source>
        <translation>Voice converter</translation>
    </message>
    <message>
        <source>未知设备</source>
        <translation>Unknown device</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>“%1”未填写：请填写 %2 到 %3 之间的整数。</source>
        <translation>&quot;%1&quot; is empty: enter a whole number from %2 to %3.</translation>
    </message>
    <message>
        <source>“%1”的值“%2”无效：请填写 %3 到 %4 之间的整数。</source>
        <translation>&quot;%1&quot;: &quot;%2&quot; is not valid. Enter a whole number from %3 to %4.</translation>
    </message>
    <message>
        <source>“%1”未填写：请填写IP地址，例如 192.168.1.10。</source>
        <translation>&quot;%1&quot; is empty: enter an IP address, for example 192.168.1.10.</translation>
    </message>
    <message>
        <source>“%1”的填写有错：“%2”不是有效的IP地址。请填写四组 0 到 255 的数字（不带前导零），用点隔开，例如 192.168.1.10。</source>
        <translation>&quot;%1&quot;: &quot;%2&quot; is not a valid IP address. Enter four numbers from 0 to 255 without leading zeros, separated by dots, for example 192.168.1.10.</translation>
    </message>
</context>
<context>
    <name>HistoryTexts</name>
    <message>
        <source>频道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>通讯密码</source>
        <translation>Call password</translation>
    </message>
    <message>
        <source>区域密码</source>
        <translation>Zone password</translation>
    </message>
    <message>
        <source>场景声等级</source>
        <translation>Scene level</translation>
    </message>
    <message>
        <source>背景声等级</source>
        <translation>Background level</translation>
    </message>
    <message>
        <source>静音抑制</source>
        <translation>Silence suppression</translation>
    </message>
    <message>
        <source>运行模式</source>
        <translation>Running mode</translation>
    </message>
    <message>
        <source>无线中继</source>
        <translation>Wireless repeat</translation>
    </message>
    <message>
        <source>切换台品牌</source>
        <translation>Switcher brand</translation>
    </message>
    <message>
        <source>切换台型号</source>
        <translation>Switcher model</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>Tally类型</source>
        <translation>Tally type</translation>
    </message>
    <message>
        <source>Tally GPIO</source>
        <translation>Tally GPIO</translation>
    </message>
    <message>
        <source>缓冲深度</source>
        <translation>Buffer depth</translation>
    </message>
    <message>
        <source>网络同步</source>
        <translation>Network sync</translation>
    </message>
    <message>
        <source>分组模式</source>
        <translation>Group mode</translation>
    </message>
    <message>
        <source>网络Tally</source>
        <translation>Network Tally</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>网络掩码</source>
        <translation>Netmask</translation>
    </message>
    <message>
        <source>网关地址</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>服务器IP</source>
        <translation>Server IP</translation>
    </message>
    <message>
        <source>BMD IP</source>
        <translation>BMD IP</translation>
    </message>
    <message>
        <source>代理服务器1</source>
        <translation>Proxy server 1</translation>
    </message>
    <message>
        <source>代理服务器2</source>
        <translation>Proxy server 2</translation>
    </message>
    <message>
        <source>代理服务器3</source>
        <translation>Proxy server 3</translation>
    </message>
    <message>
        <source>组号</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>分机号</source>
        <translation>Extension no.</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>通话状态</source>
        <translation>Call state</translation>
    </message>
    <message>
        <source>录音</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>X坐标</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y坐标</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>宽度</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>高度</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>在线图片</source>
        <translation>Online image</translation>
    </message>
    <message>
        <source>离线图片</source>
        <translation>Offline image</translation>
    </message>
    <message>
        <source>维护图片</source>
        <translation>Maintenance image</translation>
    </message>
    <message>
        <source>使用状态</source>
        <translation>Use status</translation>
    </message>
    <message>
        <source>设备配置</source>
        <translation>Device configuration</translation>
    </message>
    <message>
        <source>设备端修改</source>
        <translation>Changed on the device</translation>
    </message>
    <message>
        <source>添加终端</source>
        <translation>Terminal added</translation>
    </message>
    <message>
        <source>删除终端</source>
        <translation>Terminal deleted</translation>
    </message>
    <message>
        <source>终端通话状态</source>
        <translation>Terminal call state</translation>
    </message>
    <message>
        <source>添加地图位置</source>
        <translation>Map position added</translation>
    </message>
    <message>
        <source>修改地图位置</source>
        <translation>Map position changed</translation>
    </message>
    <message>
        <source>删除地图位置</source>
        <translation>Map position deleted</translation>
    </message>
    <message>
        <source>录音开关</source>
        <translation>Recording switch</translation>
    </message>
    <message>
        <source>删除录音</source>
        <translation>Delete recordings</translation>
    </message>
    <message>
        <source>修改设置</source>
        <translation>Settings changed</translation>
    </message>
    <message>
        <source>恢复站点配置</source>
        <translation>Restore site configuration</translation>
    </message>
    <message>
        <source>修改终端</source>
        <translation>Terminal changed</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>未知设备</source>
        <translation>Unknown device</translation>
    </message>
    <message>
        <source>等待确认</source>
        <translation>Awaiting confirmation</translation>
    </message>
    <message>
        <source>已确认</source>
        <translation>Confirmed</translation>
    </message>
    <message>
        <source>超时未确认</source>
        <translation>Not confirmed in time</translation>
    </message>
    <message>
        <source>已应用</source>
        <translation>Applied</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>未选择</source>
        <translation>Not selected</translation>
    </message>
    <message>
        <source>未注册</source>
        <translation>Not registered</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Receive</translation>
    </message>
    <message>
        <source>发送和接收</source>
        <translation>Send and receive</translation>
    </message>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>字节数</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>恢复默认设置</source>
        <translation>Setting back to default</translation>
    </message>
    <message>
        <source>名称表</source>
        <translation>Name table</translation>
    </message>
    <message>
        <source>地图图片</source>
        <translation>Map image</translation>
    </message>
    <message>
        <source>无需发送（已一致）</source>
        <translation>Nothing to send (already matching)</translation>
    </message>
    <message>
        <source>本机</source>
        <translation>This computer</translation>
    </message>
    <message>
        <source>接管数据目录</source>
        <translation>Take over the data folder</translation>
    </message>
    <message>
        <source>确认告警</source>
        <translation>Alarm acknowledged</translation>
    </message>
    <message>
        <source>离线（未上报）</source>
        <translation>Offline (not reported)</translation>
    </message>
    <message>
        <source>告警状态</source>
        <translation>Alarm state</translation>
    </message>
    <message>
        <source>在线状态</source>
        <translation>Online state</translation>
    </message>
    <message>
        <source>基站离线</source>
        <translation>Base station offline</translation>
    </message>
    <message>
        <source>基站恢复在线</source>
        <translation>Base station back online</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>主机</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>进程号</source>
        <translation>Process ID</translation>
    </message>
    <message>
        <source>未更新时长</source>
        <translation>Not refreshed for</translation>
    </message>
    <message>
        <source>启用远程接口</source>
        <translation>Remote API enabled</translation>
    </message>
    <message>
        <source>远程接口使用HTTPS</source>
        <translation>Remote API over HTTPS</translation>
    </message>
    <message>
        <source>允许不加密的HTTP</source>
        <translation>Allow plain HTTP</translation>
    </message>
    <message>
        <source>启用消息总线</source>
        <translation>Message bus</translation>
    </message>
    <message>
        <source>消息代理地址</source>
        <translation>Message broker address</translation>
    </message>
    <message>
        <source>消息代理端口</source>
        <translation>Message broker port</translation>
    </message>
    <message>
        <source>站点标识</source>
        <translation>Site ID</translation>
    </message>
    <message>
        <source>消息总线保活间隔</source>
        <translation>Message bus keep-alive</translation>
    </message>
    <message>
        <source>消息总线最长重连间隔</source>
        <translation>Message bus longest reconnect wait</translation>
    </message>
    <message>
        <source>消息代理用户名</source>
        <translation>Message broker user name</translation>
    </message>
    <message>
        <source>消息代理密码</source>
        <translation>Message broker password</translation>
    </message>
    <message>
        <source>消息总线使用TLS</source>
        <translation>Message bus over TLS</translation>
    </message>
    <message>
        <source>消息代理CA证书</source>
        <translation>Message broker CA certificate</translation>
    </message>
    <message>
        <source>消息总线客户端证书</source>
        <translation>Message bus client certificate</translation>
    </message>
    <message>
        <source>消息总线客户端私钥</source>
        <translation>Message bus client key</translation>
    </message>
    <message>
        <source>允许不加密连接消息代理</source>
        <translation>Allow a plain connection to the broker</translation>
    </message>
    <message>
        <source>接受消息总线命令</source>
        <translation>Accept message bus commands</translation>
    </message>
    <message>
        <source>消息总线事件队列上限</source>
        <translation>Message bus event queue limit</translation>
    </message>
    <message>
        <source>告警Webhook</source>
        <translation>Alarm webhook</translation>
    </message>
    <message>
        <source>告警写入系统日志</source>
        <translation>Alarms to the system journal</translation>
    </message>
    <message>
        <source>告警桌面通知</source>
        <translation>Alarm desktop notifications</translation>
    </message>
    <message>
        <source>告警通知延迟</source>
        <translation>Alarm notification delay</translation>
    </message>
    <message>
        <source>告警Webhook地址</source>
        <translation>Alarm webhook URL</translation>
    </message>
    <message>
        <source>远程接口监听地址</source>
        <translation>Remote API address</translation>
    </message>
    <message>
        <source>证书文件</source>
        <translation>Certificate file</translation>
    </message>
    <message>
        <source>私钥文件</source>
        <translation>Private key file</translation>
    </message>
    <message>
        <source>远程接口端口</source>
        <translation>Remote API port</translation>
    </message>
    <message>
        <source>事件连接上限</source>
        <translation>Event connections at most</translation>
    </message>
    <message>
        <source>每秒请求上限</source>
        <translation>Requests per second at most</translation>
    </message>
    <message>
        <source>每日备份</source>
        <translation>Daily backup</translation>
    </message>
    <message>
        <source>每日备份时间</source>
        <translation>Daily backup time</translation>
    </message>
    <message>
        <source>备份保留天数</source>
        <translation>Backups kept (days)</translation>
    </message>
    <message>
        <source>操作记录保留天数</source>
        <translation>Change log kept (days)</translation>
    </message>
    <message>
        <source>操作记录条数上限</source>
        <translation>Change log entries at most</translation>
    </message>
    <message>
        <source>接收间歇</source>
        <translation>Receive rest</translation>
    </message>
    <message>
        <source>记录接收时间</source>
        <translation>Note receive times</translation>
    </message>
    <message>
        <source>剩余空间下限</source>
        <translation>Free space floor</translation>
    </message>
    <message>
        <source>录音汇集时间</source>
        <translation>Recording gather time</translation>
    </message>
    <message>
        <source>每个基站的录音路数上限</source>
        <translation>Recording paths per base station</translation>
    </message>
    <message>
        <source>录音路数上限</source>
        <translation>Recording paths in total</translation>
    </message>
    <message>
        <source>录音文件保留天数</source>
        <translation>Recording files kept (days)</translation>
    </message>
    <message>
        <source>录音文件容量上限</source>
        <translation>Recording files size limit</translation>
    </message>
    <message>
        <source>删除前等待时间</source>
        <translation>Wait before deleting</translation>
    </message>
    <message>
        <source>生效的保留天数</source>
        <translation>Retention in force (days)</translation>
    </message>
    <message>
        <source>生效的容量上限</source>
        <translation>Size limit in force</translation>
    </message>
    <message>
        <source>保留降低时间</source>
        <translation>Retention lowered at</translation>
    </message>
    <message>
        <source>录音关闭多久后告警</source>
        <translation>Alarm when recording is off for</translation>
    </message>
    <message>
        <source>启动时录音</source>
        <translation>Recording at start</translation>
    </message>
    <message>
        <source>基站数量上限</source>
        <translation>Base stations at most</translation>
    </message>
    <message>
        <source>启动时恢复终端呼叫控制状态</source>
        <translation>Restore terminal call-control states at start</translation>
    </message>
    <message>
        <source>不再提示接收缓冲区</source>
        <translation>Receive buffer notice hidden</translation>
    </message>
    <message>
        <source>接管数据目录前等待</source>
        <translation>Wait before taking over the data folder</translation>
    </message>
    <message>
        <source>告警声音</source>
        <translation>Alarm sound</translation>
    </message>
    <message>
        <source>已清除的告警保留</source>
        <translation>Cleared alarms kept</translation>
    </message>
    <message>
        <source>地图图片像素上限</source>
        <translation>Map image megapixels at most</translation>
    </message>
    <message>
        <source>设备图片像素上限</source>
        <translation>Device image megapixels at most</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>窗口位置X</source>
        <translation>Window X</translation>
    </message>
    <message>
        <source>窗口位置Y</source>
        <translation>Window Y</translation>
    </message>
    <message>
        <source>窗口宽度</source>
        <translation>Window width</translation>
    </message>
    <message>
        <source>窗口高度</source>
        <translation>Window height</translation>
    </message>
    <message>
        <source>窗口最大化</source>
        <translation>Window maximised</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>Follow the system</translation>
    </message>
    <message>
        <source>保持上次的状态</source>
        <translation>As last left</translation>
    </message>
    <message>
        <source>BMD端口</source>
        <translation>BMD port</translation>
    </message>
    <message>
        <source>正常使用</source>
        <translation>In use</translation>
    </message>
    <message>
        <source>维护中</source>
        <translation>Under maintenance</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>QToolButton:checked{background-color: rgba(128, 0, 0, 0.5);}QToolButton{border: none;}</source>
        <translation>QToolButton:checked{background-color: rgba(128, 0, 0, 0.5);}QToolButton{border: none;}</translation>
    </message>
    <message>
        <source>QGroupBox#groupBox{background-color: rgb(248, 248, 248);border: none;}</source>
        <translation>QGroupBox#groupBox{background-color: rgb(248, 248, 248);border: none;}</translation>
    </message>
    <message>
        <source>    基站管理</source>
        <translation>    Base stations</translation>
    </message>
    <message>
        <source>    联网管理</source>
        <translation>    Network</translation>
    </message>
    <message>
        <source>    语音管理</source>
        <translation>    Voice</translation>
    </message>
    <message>
        <source>    终端控制</source>
        <translation>    Terminals</translation>
    </message>
    <message>
        <source>QTabWidget#tabMain{background-color: rgb(0, 170, 255);border: none;}QTabWidget::pane{border: none;background-color: rgb(255, 255, 255);}</source>
        <translation>QTabWidget#tabMain{background-color: rgb(0, 170, 255);border: none;}QTabWidget::pane{border: none;background-color: rgb(255, 255, 255);}</translation>
    </message>
    <message>
        <source> VelMs管理软件 v%1</source>
        <translation> VelMs management v%1</translation>
    </message>
    <message>
        <source>录音将停止，关闭期间的通话不会被录音</source>
        <translation>Recording stops: talks are not recorded while VelMs is closed</translation>
    </message>
    <message>
        <source>当前有 %1 条告警，关闭后不再监视告警和基站状态</source>
        <translation>Active alarms: %1. Once closed, alarms and base station states are no longer watched</translation>
    </message>
    <message>
        <source>确定要退出 VelMs 吗？

%1</source>
        <translation>Quit VelMs?

%1</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>没有声音输出：告警声音无法播放</source>
        <translation>No sound output: the alarm sound cannot be played</translation>
    </message>
    <message>
        <source>VelMs管理软件</source>
        <translation>VelMs management</translation>
    </message>
</context>
<context>
    <name>NetMonitor</name>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>维修</source>
        <translation>Maintenance</translation>
    </message>
    <message>
        <source>未上报</source>
        <translation>never reported</translation>
    </message>
    <message>
        <source>刚刚</source>
        <translation>just now</translation>
    </message>
    <message>
        <source>%1秒前</source>
        <translation>%1 s ago</translation>
    </message>
    <message>
        <source>%1分钟前</source>
        <translation>%1 min ago</translation>
    </message>
    <message>
        <source>%1小时前</source>
        <translation>%1 h ago</translation>
    </message>
    <message>
        <source>%1天前</source>
        <translation>%1 days ago</translation>
    </message>
    <message>
        <source>维护中</source>
        <translation>Under maintenance</translation>
    </message>
    <message>
        <source>正常使用</source>
        <translation>In use</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>名字：%1
序列号：%2
状态：%3
最后上报：%4
使用状态：%5</source>
        <translation>Name: %1
Serial: %2
State: %3
Last seen: %4
Use: %5</translation>
    </message>
    <message>
        <source>（未命名）</source>
        <translation>(unnamed)</translation>
    </message>
    <message>
        <source>无线主机</source>
        <translation>Wireless base</translation>
    </message>
    <message>
        <source>中继台</source>
        <translation>Repeater</translation>
    </message>
    <message>
        <source>VEL矩阵主机</source>
        <translation>VEL matrix host</translation>
    </message>
    <message>
        <source>控制面板</source>
        <translation>Control panel</translation>
    </message>
    <message>
        <source>有线主机</source>
        <translation>Wired host</translation>
    </message>
    <message>
        <source>有线分机</source>
        <translation>Wired extension</translation>
    </message>
    <message>
        <source>语音转换器</source>
        <translation>Voice converter</translation>
    </message>
    <message>
        <source>未知设备</source>
        <translation>Unknown device</translation>
    </message>
</context>
<context>
    <name>QAlarmBar</name>
    <message>
        <source>打开告警列表</source>
        <translation>Open the alarm list</translation>
    </message>
    <message>
        <source>无告警</source>
        <translation>No alarms</translation>
    </message>
    <message>
        <source>告警 %1 条（%2 条未确认）</source>
        <translation>Alarms: %1 (%2 not acknowledged)</translation>
    </message>
    <message>
        <source>告警 %1 条（均已确认）</source>
        <translation>Alarms: %1 (all acknowledged)</translation>
    </message>
    <message>
        <source>%1    最新：%2  %3  %4</source>
        <translation>%1    Newest: %2  %3  %4</translation>
    </message>
</context>
<context>
    <name>QAlarmListDlg</name>
    <message>
        <source>确认所选</source>
        <translation>Acknowledge selected</translation>
    </message>
    <message>
        <source>全部确认</source>
        <translation>Acknowledge all</translation>
    </message>
    <message>
        <source>告警列表</source>
        <translation>Alarm list</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Since</translation>
    </message>
    <message>
        <source>持续时间</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>双击基站告警：在联网管理的地图上显示该基站</source>
        <translation>Double-click a base station alarm to show the station on the Network map</translation>
    </message>
    <message>
        <source>确认所选的告警；告警在条件消除前保留在列表中</source>
        <translation>Acknowledge the selected alarms; they stay in the list until their condition clears</translation>
    </message>
    <message>
        <source>确认所有未确认的告警</source>
        <translation>Acknowledge every alarm not yet acknowledged</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>关闭告警列表</source>
        <translation>Close the alarm list</translation>
    </message>
    <message>
        <source>已清除的告警以灰色保留 %1 分钟；确认告警记入“操作记录”。</source>
        <translation>Cleared alarms stay greyed for %1 minutes; acknowledgements go into the Change log.</translation>
    </message>
    <message>
        <source>打开配置</source>
        <translation>Configure</translation>
    </message>
    <message>
        <source>打开所选基站的配置</source>
        <translation>Open the selected base station&apos;s configuration</translation>
    </message>
</context>
<context>
    <name>QAlarmSettingsSection</name>
    <message>
        <source> 分钟</source>
        <translation> min</translation>
    </message>
    <message>
        <source>已清除的告警在告警列表中以灰色保留的时间；0：清除后立即移出列表</source>
        <translation>How long cleared alarms stay greyed in the alarm list; 0: removed as soon as cleared</translation>
    </message>
    <message>
        <source>已清除的告警保留：</source>
        <translation>Keep cleared alarms:</translation>
    </message>
    <message>
        <source>告警</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>不告警</source>
        <translation>No alarm</translation>
    </message>
    <message>
        <source>录音关闭超过这段时间即告警；0：不告警</source>
        <translation>An alarm once recording has been off this long; 0: never</translation>
    </message>
    <message>
        <source>录音关闭多久后告警：</source>
        <translation>Alarm when recording is off for:</translation>
    </message>
</context>
<context>
    <name>QApiSettingsSection</name>
    <message>
        <source>启用控制接口</source>
        <translation>Enable the control interface</translation>
    </message>
    <message>
        <source>控制接口没有启动：</source>
        <translation>The control interface did not start: </translation>
    </message>
    <message>
        <source>允许在此网络上使用明文 HTTP</source>
        <translation>Allow plain HTTP on this network</translation>
    </message>
    <message>
        <source>不建议：访问令牌和所有数据会以明文经过网络</source>
        <translation>Not recommended: the tokens and all data cross the network in clear</translation>
    </message>
    <message>
        <source>警告：控制接口在非本机地址上使用明文 HTTP，访问令牌可被同一网络中的任何人看到。</source>
        <translation>Warning: the control interface serves plain HTTP on an address other than this computer; anyone on the same network can see the tokens.</translation>
    </message>
    <message>
        <source>监听地址 %1 不是本机地址，访问令牌会以明文经过网络：请启用 HTTPS 并填写证书文件和私钥文件，或勾选“允许在此网络上使用明文 HTTP”</source>
        <translation>Listen address %1 is not on this computer and the tokens would cross the network in clear: turn on HTTPS and fill in the certificate and key files, or tick “Allow plain HTTP on this network”</translation>
    </message>
    <message>
        <source>监听地址</source>
        <translation>Listen address</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>使用 HTTPS</source>
        <translation>Use HTTPS</translation>
    </message>
    <message>
        <source>证书文件</source>
        <translation>Certificate file</translation>
    </message>
    <message>
        <source>私钥文件</source>
        <translation>Private key file</translation>
    </message>
    <message>
        <source>读写令牌</source>
        <translation>Read-write token</translation>
    </message>
    <message>
        <source>只读令牌</source>
        <translation>Read-only token</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>生成</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Webhook 告警</source>
        <translation>Webhook alarms</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Webhook 地址</source>
        <translation>Webhook address</translation>
    </message>
    <message>
        <source>写入系统日志</source>
        <translation>Write to the system log</translation>
    </message>
    <message>
        <source>桌面通知</source>
        <translation>Desktop notifications</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>离线告警延时</source>
        <translation>Offline alarm delay</translation>
    </message>
    <message>
        <source>告警未运行</source>
        <translation>Alarms not running</translation>
    </message>
    <message>
        <source>发送中…</source>
        <translation>Sending...</translation>
    </message>
    <message>
        <source>成功：</source>
        <translation>Succeeded:</translation>
    </message>
    <message>
        <source>失败：</source>
        <translation>Failed:</translation>
    </message>
    <message>
        <source>控制接口</source>
        <translation>Control interface</translation>
    </message>
    <message>
        <source>已设置（只在生成时显示一次）</source>
        <translation>Set (shown only once, when generated)</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>监听地址：请填写 IPv4 地址，例如 127.0.0.1</source>
        <translation>Listen address: enter an IPv4 address, e.g. 127.0.0.1</translation>
    </message>
    <message>
        <source>证书文件：无法读取</source>
        <translation>Certificate file: cannot be read</translation>
    </message>
    <message>
        <source>私钥文件：无法读取</source>
        <translation>Private key file: cannot be read</translation>
    </message>
    <message>
        <source>Webhook 地址：请填写 http:// 或 https:// 地址</source>
        <translation>Webhook address: enter an http:// or https:// address</translation>
    </message>
</context>
<context>
    <name>QBoundsSettingsSection</name>
    <message>
        <source>默认（2 GiB 与磁盘 1% 中较大者）</source>
        <translation>Default (larger of 2 GiB, 1% of disk)</translation>
    </message>
    <message>
        <source>每台设备同时录音的通话路数</source>
        <translation>Talk paths recorded at once, per device</translation>
    </message>
    <message>
        <source>全部设备同时录音的通话路数</source>
        <translation>Talk paths recorded at once, all devices</translation>
    </message>
    <message>
        <source>磁盘剩余空间下限</source>
        <translation>Free disk space floor</translation>
    </message>
    <message>
        <source>未知设备最多登记台数</source>
        <translation>Unknown devices registered at most</translation>
    </message>
    <message>
        <source>录音写盘间隔</source>
        <translation>Recording write interval</translation>
    </message>
    <message>
        <source>超出路数的语音帧被丢弃并计数；剩余空间低于下限时不再打开新的录音文件。已放到地图、在名称表中或在本机配置过的设备不受台数限制。写盘间隔越长越省处理器，程序异常退出时每路最多丢失这段时间的语音。重启程序后生效。</source>
        <translation>Voice frames beyond the paths are dropped and counted; below the free-space floor no new recording files are opened. Devices on the map, in the name table or configured here do not count against the limit. A longer write interval costs less processor time; if the program ends abnormally, each path loses at most that much voice. Takes effect after a restart.</translation>
    </message>
    <message>
        <source>录音与设备上限</source>
        <translation>Recording and device limits</translation>
    </message>
    <message>
        <source>通话路数：请输入 1 到 %1</source>
        <translation>Talk paths: enter 1 to %1</translation>
    </message>
    <message>
        <source>每台设备的通话路数不能大于全部设备的通话路数</source>
        <translation>The paths per device cannot exceed the paths of all devices</translation>
    </message>
    <message>
        <source>磁盘剩余空间下限：请输入 0 到 %1 MiB</source>
        <translation>Free disk space floor: enter 0 to %1 MiB</translation>
    </message>
    <message>
        <source>未知设备最多登记台数：请输入 1 到 %1</source>
        <translation>Unknown devices registered at most: enter 1 to %1</translation>
    </message>
    <message>
        <source>录音写盘间隔：请输入 %1 到 %2 ms</source>
        <translation>Recording write interval: enter %1 to %2 ms</translation>
    </message>
</context>
<context>
    <name>QBsCfgDlg</name>
    <message>
        <source>QDialog#QBsCfgDlg{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}</source>
        <translation>QDialog#QBsCfgDlg{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}</translation>
    </message>
    <message>
        <source>QGroupBox#groupBox{background-color: rgb(229, 229, 229);border: none;}</source>
        <translation>QGroupBox#groupBox{background-color: rgb(229, 229, 229);border: none;}</translation>
    </message>
    <message>
        <source> 基站设置</source>
        <translation> Base station settings</translation>
    </message>
    <message>
        <source>QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover_1.png);}</source>
        <translation>QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover_1.png);}</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>版本号</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>命名：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>频道：</source>
        <translation>Channel:</translation>
    </message>
    <message>
        <source>通讯密码：</source>
        <translation>Call password:</translation>
    </message>
    <message>
        <source>区域密码：</source>
        <translation>Zone password:</translation>
    </message>
    <message>
        <source>DHCP：</source>
        <translation>DHCP:</translation>
    </message>
    <message>
        <source>场景声等级：</source>
        <translation>Scene level:</translation>
    </message>
    <message>
        <source>背景声等级</source>
        <translation>Background level</translation>
    </message>
    <message>
        <source>无线中继：</source>
        <translation>Repeat:</translation>
    </message>
    <message>
        <source>运行模式：</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>缓冲深度：</source>
        <translation>Buffer:</translation>
    </message>
    <message>
        <source>分组模式：</source>
        <translation>Groups:</translation>
    </message>
    <message>
        <source>网络同步：</source>
        <translation>Net sync:</translation>
    </message>
    <message>
        <source>网络Tally：</source>
        <translation>Net Tally:</translation>
    </message>
    <message>
        <source>切换台品牌：</source>
        <translation>Switcher brand:</translation>
    </message>
    <message>
        <source>切换台型号：</source>
        <translation>Switcher model:</translation>
    </message>
    <message>
        <source>接口类型：</source>
        <translation>Interface:</translation>
    </message>
    <message>
        <source>25针类型：</source>
        <translation>25-pin:</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>代理服务器1：</source>
        <translation>Proxy 1:</translation>
    </message>
    <message>
        <source>网络掩码：</source>
        <translation>Netmask:</translation>
    </message>
    <message>
        <source>代理服务器2：</source>
        <translation>Proxy 2:</translation>
    </message>
    <message>
        <source>网关地址：</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>代理服务器3：</source>
        <translation>Proxy 3:</translation>
    </message>
    <message>
        <source>服务器IP：</source>
        <translation>Server IP:</translation>
    </message>
    <message>
        <source>BMD Tally信息</source>
        <translation>BMD tally block</translation>
    </message>
    <message>
        <source>QPushButton#btnSet {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnSet:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnSet:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</source>
        <translation>QPushButton#btnSet {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnSet:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnSet:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>基站设置</source>
        <translation>Base station settings</translation>
    </message>
    <message>
        <source>BMD IP：</source>
        <translation>BMD IP:</translation>
    </message>
    <message>
        <source>BMD端口：</source>
        <translation>BMD port:</translation>
    </message>
</context>
<context>
    <name>QBsListDlg</name>
    <message>
        <source>QTableView#tableBsList{background-color: rgb(255, 255, 255);border: none;outline: none;alternate-background-color: #B4B4B4;selection-background-color: #898989;}QHeaderView::section{padding: 5px;color: #2b3037;border: 1px solid #DDE5F0;background-color: #F1F5FA;}</source>
        <translation>QTableView#tableBsList{background-color: rgb(255, 255, 255);border: none;outline: none;alternate-background-color: #B4B4B4;selection-background-color: #898989;}QHeaderView::section{padding: 5px;color: #2b3037;border: 1px solid #DDE5F0;background-color: #F1F5FA;}</translation>
    </message>
    <message>
        <source>搜索名称、序列号或地址</source>
        <translation>Search name, serial or address</translation>
    </message>
    <message>
        <source>QPushButton#btnRefresh {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnRefresh:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnRefresh:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</source>
        <translation>QPushButton#btnRefresh {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnRefresh:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnRefresh:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>设备数已达上限，已忽略 %1 个上报</source>
        <translation>Device limit reached: %1 reports ignored</translation>
    </message>
    <message>
        <source>未知设备的语音 %1 次</source>
        <translation>Voice from unknown devices: %1</translation>
    </message>
    <message>
        <source>设备地址变化 %1 次</source>
        <translation>Device address changes: %1</translation>
    </message>
    <message>
        <source>未知设备的语音或设备地址变化可能表示网络中有冒充的设备：请检查网络中的设备</source>
        <translation>Voice from unknown devices or changing device addresses may mean a device on the network is impersonating another: check the devices on the network</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>无法发送设备搜索：网络未连接。请检查网络连接后再刷新。</source>
        <translation>Cannot send the device search: the network is not connected. Check the network connection, then refresh.</translation>
    </message>
    <message>
        <source>设置未发送：设备 %1 已不在设备列表中。请刷新后重试。</source>
        <translation>Settings not sent: device %1 is no longer in the device list. Refresh and try again.</translation>
    </message>
    <message>
        <source>重新搜索网络中的设备（已知的设备留在列表中）</source>
        <translation>Search the network for devices again (known devices stay in the list)</translation>
    </message>
    <message>
        <source>没有匹配的设备</source>
        <translation>No matching devices</translation>
    </message>
    <message>
        <source>在线 %1 / %2</source>
        <translation>Online %1 / %2</translation>
    </message>
    <message>
        <source>设备 %1 自程序启动以来未上报，无法读取或设置它的配置。请等待设备上线后重试。</source>
        <translation>Device %1 has not reported since the program started: its configuration cannot be read or set. Wait until the device is online and try again.</translation>
    </message>
    <message>
        <source>基站管理</source>
        <translation>Base stations</translation>
    </message>
</context>
<context>
    <name>QBsListModel</name>
    <message>
        <source>刚刚</source>
        <translation>just now</translation>
    </message>
    <message>
        <source>%1秒前</source>
        <translation>%1 s ago</translation>
    </message>
    <message>
        <source>%1分钟前</source>
        <translation>%1 min ago</translation>
    </message>
    <message>
        <source>%1小时前</source>
        <translation>%1 h ago</translation>
    </message>
    <message>
        <source>%1天前</source>
        <translation>%1 d ago</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>%1（等待确认）</source>
        <translation>%1 (awaiting confirmation)</translation>
    </message>
    <message>
        <source>%1（已确认）</source>
        <translation>%1 (confirmed)</translation>
    </message>
    <message>
        <source>%1（未确认）</source>
        <translation>%1 (not confirmed)</translation>
    </message>
    <message>
        <source>设备在规定时间内没有上报所设置的参数：请检查设备后重新设置</source>
        <translation>The device did not report the values that were set in time: check the device and set them again</translation>
    </message>
    <message>
        <source>机器类型</source>
        <translation>Device type</translation>
    </message>
    <message>
        <source>区域密码</source>
        <translation>Zone password</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>命名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>最后上报</source>
        <translation>Last report</translation>
    </message>
    <message>
        <source>未上报</source>
        <translation>not reported</translation>
    </message>
    <message>
        <source>设备自程序启动以来未上报：显示的是上次保存的配置</source>
        <translation>The device has not reported since the program started: the values shown are the last configuration stored</translation>
    </message>
    <message>
        <source>设备自程序启动以来未上报，也没有保存的配置</source>
        <translation>The device has not reported since the program started, and no configuration of it is stored</translation>
    </message>
</context>
<context>
    <name>QCtCfgDlg</name>
    <message>
        <source>QDialog#QCtCfgDlg{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}</source>
        <translation>QDialog#QCtCfgDlg{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}</translation>
    </message>
    <message>
        <source>QGroupBox#groupBox{background-color: rgb(229, 229, 229);border: none;}</source>
        <translation>QGroupBox#groupBox{background-color: rgb(229, 229, 229);border: none;}</translation>
    </message>
    <message>
        <source> 有线主机</source>
        <translation> Wired host</translation>
    </message>
    <message>
        <source>QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover_1.png);}</source>
        <translation>QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover_1.png);}</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>版本号</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>命名：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>区域密码：</source>
        <translation>Zone password:</translation>
    </message>
    <message>
        <source>DHCP：</source>
        <translation>DHCP:</translation>
    </message>
    <message>
        <source>场景声等级：</source>
        <translation>Scene level:</translation>
    </message>
    <message>
        <source>背景声等级</source>
        <translation>Background level</translation>
    </message>
    <message>
        <source>分组模式：</source>
        <translation>Groups:</translation>
    </message>
    <message>
        <source>运行模式：</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>缓冲深度：</source>
        <translation>Buffer:</translation>
    </message>
    <message>
        <source>网络Tally：</source>
        <translation>Net Tally:</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>代理服务器1：</source>
        <translation>Proxy 1:</translation>
    </message>
    <message>
        <source>网络掩码：</source>
        <translation>Netmask:</translation>
    </message>
    <message>
        <source>代理服务器2：</source>
        <translation>Proxy 2:</translation>
    </message>
    <message>
        <source>网关地址：</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>代理服务器3：</source>
        <translation>Proxy 3:</translation>
    </message>
    <message>
        <source>服务器IP：</source>
        <translation>Server IP:</translation>
    </message>
    <message>
        <source>QPushButton#btnSet {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnSet:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnSet:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</source>
        <translation>QPushButton#btnSet {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnSet:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnSet:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>有线主机</source>
        <translation>Wired host</translation>
    </message>
</context>
<context>
    <name>QDevCfgDlgBase</name>
    <message>
        <source>未命名</source>
        <translation>Unnamed</translation>
    </message>
</context>
<context>
    <name>QDevCfgLink</name>
    <message>
        <source>设备配置</source>
        <translation>Device configuration</translation>
    </message>
</context>
<context>
    <name>QDtCfgDlg</name>
    <message>
        <source>QDialog#QDtCfgDlg{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}</source>
        <translation>QDialog#QDtCfgDlg{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}</translation>
    </message>
    <message>
        <source>QGroupBox#groupBox{background-color: rgb(229, 229, 229);border: none;}</source>
        <translation>QGroupBox#groupBox{background-color: rgb(229, 229, 229);border: none;}</translation>
    </message>
    <message>
        <source> 有线分机</source>
        <translation> Wired extension</translation>
    </message>
    <message>
        <source>QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover_1.png);}</source>
        <translation>QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover_1.png);}</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>版本号</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>命名：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>分机号：</source>
        <translation>Ext. no.:</translation>
    </message>
    <message>
        <source>组号：</source>
        <translation>Group:</translation>
    </message>
    <message>
        <source>区域密码：</source>
        <translation>Zone password:</translation>
    </message>
    <message>
        <source>DHCP：</source>
        <translation>DHCP:</translation>
    </message>
    <message>
        <source>场景声等级：</source>
        <translation>Scene level:</translation>
    </message>
    <message>
        <source>背景声等级</source>
        <translation>Background level</translation>
    </message>
    <message>
        <source>运行模式：</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>缓冲深度：</source>
        <translation>Buffer:</translation>
    </message>
    <message>
        <source>分组模式：</source>
        <translation>Groups:</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>代理服务器1：</source>
        <translation>Proxy 1:</translation>
    </message>
    <message>
        <source>网络掩码：</source>
        <translation>Netmask:</translation>
    </message>
    <message>
        <source>代理服务器2：</source>
        <translation>Proxy 2:</translation>
    </message>
    <message>
        <source>网关地址：</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>代理服务器3：</source>
        <translation>Proxy 3:</translation>
    </message>
    <message>
        <source>服务器IP：</source>
        <translation>Server IP:</translation>
    </message>
    <message>
        <source>QPushButton#btnSet {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnSet:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnSet:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</source>
        <translation>QPushButton#btnSet {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnSet:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnSet:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>有线分机</source>
        <translation>Wired extension</translation>
    </message>
</context>
<context>
    <name>QGeneralSettingsSection</name>
    <message>
        <source>数据目录</source>
        <translation>Data folder</translation>
    </message>
    <message>
        <source>接收缓冲区</source>
        <translation>Receive buffer</translation>
    </message>
    <message>
        <source>启动时恢复终端呼叫控制状态</source>
        <translation>Restore terminal call-control states at start</translation>
    </message>
    <message>
        <source>常规</source>
        <translation>General</translation>
    </message>
    <message>
        <source>链路未启动</source>
        <translation>Link not started</translation>
    </message>
    <message>
        <source>%1（需要 %2）</source>
        <translation>%1 (needs %2)</translation>
    </message>
</context>
<context>
    <name>QHistoryFrameDlg</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>QHistorySettingsSection</name>
    <message>
        <source>每日自动备份站点配置</source>
        <translation>Back up the site configuration daily</translation>
    </message>
    <message>
        <source> 天</source>
        <translation> days</translation>
    </message>
    <message>
        <source>操作记录保留：</source>
        <translation>Keep change log:</translation>
    </message>
    <message>
        <source>操作记录最多条数：</source>
        <translation>Change log entries at most:</translation>
    </message>
    <message>
        <source>备份时间：</source>
        <translation>Backup time:</translation>
    </message>
    <message>
        <source>备份保留：</source>
        <translation>Keep backups:</translation>
    </message>
    <message>
        <source>操作记录与备份</source>
        <translation>Change log and backups</translation>
    </message>
</context>
<context>
    <name>QIfCfgDlg</name>
    <message>
        <source>QDialog#QIfCfgDlg{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}</source>
        <translation>QDialog#QIfCfgDlg{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}</translation>
    </message>
    <message>
        <source>QGroupBox#groupBox{background-color: rgb(229, 229, 229);border: none;}</source>
        <translation>QGroupBox#groupBox{background-color: rgb(229, 229, 229);border: none;}</translation>
    </message>
    <message>
        <source> 语音转换器</source>
        <translation> Voice converter</translation>
    </message>
    <message>
        <source>QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover_1.png);}</source>
        <translation>QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover_1.png);}</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>版本号</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>命名：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>区域密码：</source>
        <translation>Zone password:</translation>
    </message>
    <message>
        <source>DHCP：</source>
        <translation>DHCP:</translation>
    </message>
    <message>
        <source>缓冲深度：</source>
        <translation>Buffer:</translation>
    </message>
    <message>
        <source>分组模式：</source>
        <translation>Groups:</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>代理服务器1：</source>
        <translation>Proxy 1:</translation>
    </message>
    <message>
        <source>网络掩码：</source>
        <translation>Netmask:</translation>
    </message>
    <message>
        <source>代理服务器2：</source>
        <translation>Proxy 2:</translation>
    </message>
    <message>
        <source>网关地址：</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>代理服务器3：</source>
        <translation>Proxy 3:</translation>
    </message>
    <message>
        <source>服务器IP：</source>
        <translation>Server IP:</translation>
    </message>
    <message>
        <source>BMD IP：</source>
        <translation>BMD IP:</translation>
    </message>
    <message>
        <source>BMD端口：</source>
        <translation>BMD port:</translation>
    </message>
    <message>
        <source>切换台品牌：</source>
        <translation>Switcher brand:</translation>
    </message>
    <message>
        <source>切换台型号：</source>
        <translation>Switcher model:</translation>
    </message>
    <message>
        <source>Tally类型：</source>
        <translation>Tally:</translation>
    </message>
    <message>
        <source>Tally GPIO：</source>
        <translation>GPIO:</translation>
    </message>
    <message>
        <source>网络 Tally：</source>
        <translation>Net Tally:</translation>
    </message>
    <message>
        <source>QPushButton#btnSet {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnSet:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnSet:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</source>
        <translation>QPushButton#btnSet {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnSet:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnSet:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>语音转换器</source>
        <translation>Voice converter</translation>
    </message>
</context>
<context>
    <name>QLanguageSettingsSection</name>
    <message>
        <source>跟随系统</source>
        <translation>Follow the system</translation>
    </message>
    <message>
        <source>跟随系统：系统语言为英语时显示英文，其他语言时显示中文</source>
        <translation>Follow the system: English on a system whose language is English, Chinese on any other</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>更改语言后，重新启动程序才生效。</source>
        <translation>A change of language takes effect when the program is restarted.</translation>
    </message>
    <message>
        <source>重新启动程序后，界面切换为所选语言。</source>
        <translation>The interface switches to the chosen language when the program is restarted.</translation>
    </message>
</context>
<context>
    <name>QNetManagerDlg</name>
    <message>
        <source>联网监控</source>
        <translation>Network monitor</translation>
    </message>
    <message>
        <source>联网管理</source>
        <translation>Network</translation>
    </message>
</context>
<context>
    <name>QNetMonitorDlg</name>
    <message>
        <source>编辑监控设备</source>
        <translation>Edit monitored devices</translation>
    </message>
    <message>
        <source>在单独窗口中放大显示</source>
        <translation>Show enlarged in a separate window</translation>
    </message>
    <message>
        <source>%1 个基站告警中，点击查看列表</source>
        <translation>%1 base stations with an active alarm; click for the list</translation>
    </message>
    <message>
        <source>没有告警中的基站</source>
        <translation>No base station with an active alarm</translation>
    </message>
    <message>
        <source>名字</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>告警开始</source>
        <translation>Alarming since</translation>
    </message>
    <message>
        <source>告警声音已开启，点击关闭</source>
        <translation>Alarm sound on; click to turn it off</translation>
    </message>
    <message>
        <source>告警声音已关闭，点击开启</source>
        <translation>Alarm sound off; click to turn it on</translation>
    </message>
    <message>
        <source>%1 等 %2 张图片未加载</source>
        <translation>%1 (%2 images not loaded in all)</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>联网管理</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>基站 %1 的使用状态无法保存：全景图数据库无法写入。</source>
        <translation>The use status of base station %1 could not be saved: the map database cannot be written.</translation>
    </message>
    <message>
        <source>声音输出无法启动（没有可用的音频输出设备）</source>
        <translation>The sound output did not start (no audio output device available)</translation>
    </message>
    <message>
        <source>告警声音文件无法打开：%1</source>
        <translation>The alarm sound file cannot be opened: %1</translation>
    </message>
    <message>
        <source>告警声音已开启，但没有声音输出：%1。点击关闭</source>
        <translation>Alarm sound on, but no sound output: %1. Click to turn it off</translation>
    </message>
    <message>
        <source>联网监控</source>
        <translation>Network monitor</translation>
    </message>
    <message>
        <source>告警提示音开关</source>
        <translation>Alarm sound on/off</translation>
    </message>
</context>
<context>
    <name>QNetMonitorExtendDlg</name>
    <message>
        <source> 联网监控</source>
        <translation> Network monitor</translation>
    </message>
    <message>
        <source>最大化 / 还原</source>
        <translation>Maximise / restore</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>联网监控</source>
        <translation>Network monitor</translation>
    </message>
</context>
<context>
    <name>QPanoBsEditDbDlg</name>
    <message>
        <source>全景图设备列表</source>
        <translation>Panorama devices</translation>
    </message>
    <message>
        <source>增加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>维护状态</source>
        <translation>Maintenance state</translation>
    </message>
    <message>
        <source>名字</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>联网管理</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>请先在列表中选择要删除的基站。</source>
        <translation>Select the base station to delete in the list first.</translation>
    </message>
    <message>
        <source>确定要从全景图中删除序列号为 %1 的基站吗？</source>
        <translation>Delete the base station with serial %1 from the map?</translation>
    </message>
    <message>
        <source>确定要从全景图中删除基站“%1”（序列号 %2）吗？</source>
        <translation>Delete base station &quot;%1&quot; (serial %2) from the map?</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>删除基站 %1 失败：全景图数据库无法写入。</source>
        <translation>Could not delete base station %1: the map database cannot be written.</translation>
    </message>
</context>
<context>
    <name>QPanoDeviceCfgDlg</name>
    <message>
        <source>监控设备</source>
        <translation>Monitored device</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial:</translation>
    </message>
    <message>
        <source>布局X轴：</source>
        <translation>Layout X:</translation>
    </message>
    <message>
        <source>布局Y轴：</source>
        <translation>Layout Y:</translation>
    </message>
    <message>
        <source>宽度：</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>高度：</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>在线状态图：</source>
        <translation>Online image:</translation>
    </message>
    <message>
        <source>离线状态图：</source>
        <translation>Offline image:</translation>
    </message>
    <message>
        <source>维护状态图：</source>
        <translation>Maintenance image:</translation>
    </message>
    <message>
        <source>维护状态：</source>
        <translation>Maintenance state:</translation>
    </message>
    <message>
        <source>名字：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>正常使用</source>
        <translation>In use</translation>
    </message>
    <message>
        <source>维护中</source>
        <translation>Under maintenance</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>联网管理</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>全景图片目录中没有图片“%1”</source>
        <translation>No image &quot;%1&quot; in the panorama image folder</translation>
    </message>
    <message>
        <source>全景图片目录中没有以下图片：
%1
保存后基站在全景图上将不显示图片。仍然保存吗？</source>
        <translation>These images are not in the panorama image folder:
%1
The base station will show no image on the map. Save anyway?</translation>
    </message>
    <message>
        <source>基站 %1 的位置无法保存：全景图数据库无法写入。请检查数据目录后重试。</source>
        <translation>The position of base station %1 could not be saved: the map database cannot be written. Check the data folder, then try again.</translation>
    </message>
    <message>
        <source>（手动输入序列号）</source>
        <translation>(type a serial)</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>%1（%2）· %3</source>
        <translation>%1 (%2) · %3</translation>
    </message>
    <message>
        <source>没有尚未放置的已知设备：请输入序列号</source>
        <translation>No known device is left to place: type a serial</translation>
    </message>
    <message>
        <source>选择设备后序列号、名字和图片会自动填写</source>
        <translation>Picking a device fills in its serial, name and images</translation>
    </message>
    <message>
        <source>已知设备：</source>
        <translation>Known device:</translation>
    </message>
    <message>
        <source>在地图上点击，放置基站</source>
        <translation>Click on the map to place the base station</translation>
    </message>
    <message>
        <source>在地图上点击，放置基站：</source>
        <translation>Click on the map to place the base station:</translation>
    </message>
    <message>
        <source>请填写“%1”。</source>
        <translation>Please fill in &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>“%1”应为 %2 到 %3 之间的整数。</source>
        <translation>&quot;%1&quot; must be a whole number from %2 to %3.</translation>
    </message>
    <message>
        <source>“%1”只能是全景图片目录中的文件，不能是绝对路径，也不能包含“..”。</source>
        <translation>&quot;%1&quot; can only be a file in the panorama image folder: no absolute path, no &quot;..&quot;.</translation>
    </message>
</context>
<context>
    <name>QPanoImageCache</name>
    <message>
        <source>地图图片未加载</source>
        <translation>Map image not loaded</translation>
    </message>
</context>
<context>
    <name>QPanoStationDetailsDlg</name>
    <message>
        <source>基站详情</source>
        <translation>Base station details</translation>
    </message>
    <message>
        <source>名字：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial:</translation>
    </message>
    <message>
        <source>类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>状态：</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>最后上报：</source>
        <translation>Last seen:</translation>
    </message>
    <message>
        <source>使用状态：</source>
        <translation>Use:</translation>
    </message>
    <message>
        <source>配置</source>
        <translation>Configure</translation>
    </message>
    <message>
        <source>在设备列表中显示</source>
        <translation>Show in device list</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>（未命名）</source>
        <translation>(unnamed)</translation>
    </message>
    <message>
        <source>打开该设备的配置</source>
        <translation>Open this device&apos;s configuration</translation>
    </message>
    <message>
        <source>该设备自启动以来未上报，无法读取其配置</source>
        <translation>This device has not reported since start: its configuration cannot be read</translation>
    </message>
    <message>
        <source>恢复正常使用</source>
        <translation>End maintenance</translation>
    </message>
    <message>
        <source>设为维护</source>
        <translation>Put in maintenance</translation>
    </message>
    <message>
        <source>维护结束：离线时重新告警</source>
        <translation>Ends maintenance: going offline raises the alarm again</translation>
    </message>
    <message>
        <source>维护期间离线不告警</source>
        <translation>While under maintenance, going offline raises no alarm</translation>
    </message>
</context>
<context>
    <name>QPathNoticeDlg</name>
    <message>
        <source>复制路径</source>
        <translation>Copy path</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Copied</translation>
    </message>
</context>
<context>
    <name>QPlayerDlg</name>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>--:--:--/--:--:--</source>
        <translation>--:--:--/--:--:--</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>录音播放</source>
        <translation>Recording playback</translation>
    </message>
    <message>
        <source>录音文件无法打开，无法播放</source>
        <translation>The recording file cannot be opened; nothing can be played</translation>
    </message>
    <message>
        <source>没有声音输出（没有可用的音频输出设备），无法播放</source>
        <translation>No sound output (no audio output device available); nothing can be played</translation>
    </message>
</context>
<context>
    <name>QRecordExportDlg</name>
    <message>
        <source>每条录音一个文件</source>
        <translation>One file per recording</translation>
    </message>
    <message>
        <source>按时间顺序合并为一个文件</source>
        <translation>Merge into one file in time order</translation>
    </message>
    <message>
        <source>导出录音</source>
        <translation>Export recordings</translation>
    </message>
    <message>
        <source>WAV (无损)</source>
        <translation>WAV (lossless)</translation>
    </message>
    <message>
        <source>FLAC (无损压缩)</source>
        <translation>FLAC (lossless compression)</translation>
    </message>
    <message>
        <source>Ogg/Opus (有损压缩)</source>
        <translation>Ogg/Opus (lossy compression)</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>已选中 %1 条录音</source>
        <translation>%1 recordings selected</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>方式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>保存到</source>
        <translation>Save to</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>导出为</source>
        <translation>Export as</translation>
    </message>
    <message>
        <source>音频文件 (*.%1)</source>
        <translation>Audio files (*.%1)</translation>
    </message>
    <message>
        <source>导出到文件夹</source>
        <translation>Export to folder</translation>
    </message>
    <message>
        <source>请选择要保存的文件名。</source>
        <translation>Choose the file name to save to.</translation>
    </message>
    <message>
        <source>请选择一个已存在的文件夹。</source>
        <translation>Choose an existing folder.</translation>
    </message>
</context>
<context>
    <name>QRecordIndicator</name>
    <message>
        <source>录音中 %1</source>
        <translation>Recording %1</translation>
    </message>
    <message>
        <source>正在录音；在“语音管理”中停止录音</source>
        <translation>Recording; stop it under Voice</translation>
    </message>
    <message>
        <source>未录音</source>
        <translation>Not recording</translation>
    </message>
    <message>
        <source>录音已关闭；在“语音管理”中开始录音</source>
        <translation>Recording is off; start it under Voice</translation>
    </message>
</context>
<context>
    <name>QRetentionSettingsSection</name>
    <message>
        <source>不限</source>
        <translation>Any</translation>
    </message>
    <message>
        <source> 天</source>
        <translation> days</translation>
    </message>
    <message>
        <source>录音最多保留</source>
        <translation>Keep recordings at most</translation>
    </message>
    <message>
        <source>录音总量最多</source>
        <translation>Recordings at most</translation>
    </message>
    <message>
        <source>超出时由存储检查从最早的录音开始删除（录音文件与索引一起删除）。磁盘剩余空间不足时的自动清理不受这里影响。</source>
        <translation>Beyond this the storage check deletes the oldest recordings first (recording files and index together). The automatic clean-up when the disk runs low is not affected by this.</translation>
    </message>
    <message>
        <source>录音保留</source>
        <translation>Keep recordings</translation>
    </message>
    <message>
        <source>录音最多保留：请输入 0 到 %1 天</source>
        <translation>Keep recordings at most: enter 0 to %1 days</translation>
    </message>
    <message>
        <source>录音总量最多：请输入 0 到 %1 GiB</source>
        <translation>Recordings at most: enter 0 to %1 GiB</translation>
    </message>
    <message>
        <source>取消缩短</source>
        <translation>Cancel the shortening</translation>
    </message>
    <message>
        <source> 小时</source>
        <translation> h</translation>
    </message>
    <message>
        <source>缩短后等待</source>
        <translation>Wait after shortening</translation>
    </message>
    <message>
        <source>保留期限或总量改小后，先等待这段时间才删除录音，期间可以取消。</source>
        <translation>When the retention is made shorter or smaller, recordings are deleted only after this wait; until then it can be cancelled.</translation>
    </message>
    <message>
        <source>保留已缩短，%1 之后生效：%2。</source>
        <translation>Retention shortened, in force after %1: %2.</translation>
    </message>
    <message>
        <source>缩短后等待：请输入 1 到 %1 小时</source>
        <translation>Wait after shortening: enter 1 to %1 hours</translation>
    </message>
</context>
<context>
    <name>QRpCfgDlg</name>
    <message>
        <source>QDialog#QRpCfgDlg{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}</source>
        <translation>QDialog#QRpCfgDlg{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}</translation>
    </message>
    <message>
        <source>QGroupBox#groupBox{background-color: rgb(229, 229, 229);border: none;}</source>
        <translation>QGroupBox#groupBox{background-color: rgb(229, 229, 229);border: none;}</translation>
    </message>
    <message>
        <source> 无线中继台</source>
        <translation> Wireless repeater</translation>
    </message>
    <message>
        <source>QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover_1.png);}</source>
        <translation>QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover_1.png);}</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>版本号</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>命名：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>频道：</source>
        <translation>Channel:</translation>
    </message>
    <message>
        <source>通讯密码：</source>
        <translation>Call password:</translation>
    </message>
    <message>
        <source>区域密码：</source>
        <translation>Zone password:</translation>
    </message>
    <message>
        <source>DHCP：</source>
        <translation>DHCP:</translation>
    </message>
    <message>
        <source>无线中继：</source>
        <translation>Repeat:</translation>
    </message>
    <message>
        <source>运行模式：</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>缓冲深度：</source>
        <translation>Buffer:</translation>
    </message>
    <message>
        <source>分组模式：</source>
        <translation>Groups:</translation>
    </message>
    <message>
        <source>网络同步：</source>
        <translation>Net sync:</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>代理服务器1：</source>
        <translation>Proxy 1:</translation>
    </message>
    <message>
        <source>网络掩码：</source>
        <translation>Netmask:</translation>
    </message>
    <message>
        <source>代理服务器2：</source>
        <translation>Proxy 2:</translation>
    </message>
    <message>
        <source>网关地址：</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>代理服务器3：</source>
        <translation>Proxy 3:</translation>
    </message>
    <message>
        <source>服务器IP：</source>
        <translation>Server IP:</translation>
    </message>
    <message>
        <source>QPushButton#btnSet {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnSet:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnSet:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</source>
        <translation>QPushButton#btnSet {background-image: url(:/images/images/btnUnselected.png);border: none; }QPushButton#btnSet:hover {background-image: url(:/images/images/btnHover.png);}QPushButton#btnSet:pressed {background-image: url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>无线中继台</source>
        <translation>Wireless repeater</translation>
    </message>
</context>
<context>
    <name>QSiteExportDlg</name>
    <message>
        <source>导出站点配置</source>
        <translation>Export site configuration</translation>
    </message>
    <message>
        <source>导出所有设备最近上报的配置、终端及其通话状态、地图位置、命名表和设置（不含密钥）。</source>
        <translation>Exports the configuration each device last reported, the terminals and their call states, map positions, the name table and the settings (without secrets).</translation>
    </message>
    <message>
        <source>同时导出地图和基站图片（zip 文件）</source>
        <translation>Also export the map and base station images (zip file)</translation>
    </message>
    <message>
        <source>定时备份保存在 %1</source>
        <translation>Scheduled backups are kept in %1</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>立即备份</source>
        <translation>Back up now</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>zip 文件 (*.zip)</source>
        <translation>zip files (*.zip)</translation>
    </message>
    <message>
        <source>站点配置 (*.json)</source>
        <translation>Site configuration (*.json)</translation>
    </message>
    <message>
        <source>已导出到 %1</source>
        <translation>Exported to %1</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>已备份到 %1</source>
        <translation>Backed up to %1</translation>
    </message>
    <message>
        <source>有 %1 个终端未导出：编号超出 %2 到 %3，呼叫控制无法寻址（%4）。请删除后用有效编号重新添加。</source>
        <translation>Terminals not exported: %1. Their numbers are outside %2 to %3, which the call control cannot address (%4). Delete them and add them again with valid numbers.</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>自程序启动以来未上报，也没有保存的配置</source>
        <translation>not reported since the program started, no configuration stored</translation>
    </message>
    <message>
        <source>设备类型没有可设置的参数</source>
        <translation>device type without settable parameters</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 等</source>
        <translation>%1 and others</translation>
    </message>
    <message>
        <source>%1 台（%2）：%3</source>
        <translation>%1 (%2): %3</translation>
    </message>
    <message>
        <source>%1 台已知设备未导出：%2</source>
        <translation>Known devices not exported: %1. %2</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
</context>
<context>
    <name>QSiteHistoryDlg</name>
    <message>
        <source>操作记录</source>
        <translation>Change log</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>序列号或终端ID</source>
        <translation>Serial or terminal ID</translation>
    </message>
    <message>
        <source>从：</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>到：</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>设备：</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>操作员：</source>
        <translation>Operator:</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>对象</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>字段</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>修改前</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>修改后</source>
        <translation>After</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
</context>
<context>
    <name>QSiteImportDlg</name>
    <message>
        <source>导入站点配置</source>
        <translation>Import site configuration</translation>
    </message>
    <message>
        <source>请选择站点配置文件。应用前不会发送任何配置。</source>
        <translation>Choose a site configuration file. Nothing is sent before you apply.</translation>
    </message>
    <message>
        <source>打开文件...</source>
        <translation>Open file...</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>对象</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>字段</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>当前</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>应用所选</source>
        <translation>Apply selected</translation>
    </message>
    <message>
        <source>zip 文件中没有 site.json</source>
        <translation>The zip file has no site.json</translation>
    </message>
    <message>
        <source>zip 文件中的 site.json 过大或无法读取</source>
        <translation>The site.json in the zip file is too large or unreadable</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>文件过大（%1 字节，最多 %2 字节）</source>
        <translation>File too large (%1 bytes, at most %2 bytes)</translation>
    </message>
    <message>
        <source>无法导入 %1：%2</source>
        <translation>Cannot import %1: %2</translation>
    </message>
    <message>
        <source>正在应用，等待设备确认……</source>
        <translation>Applying, waiting for the devices to confirm...</translation>
    </message>
    <message>
        <source>站点配置 (*.json *.zip)</source>
        <translation>Site configuration (*.json *.zip)</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>无法导入：%1
未应用任何更改。</source>
        <translation>Cannot import: %1
Nothing was changed.</translation>
    </message>
    <message>
        <source>%1（导出于 %2）：%3 个设备、%4 个终端、%5 个地图位置、%6 项设置、%7 个名称、%8 张图片；%9 项不同。</source>
        <translation>%1 (exported %2): %3 devices, %4 terminals, %5 map positions, %6 settings, %7 names, %8 images; %9 differences.</translation>
    </message>
    <message>
        <source>%1 %2 项</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>恢复完成：未应用任何更改</source>
        <translation>Restore finished: nothing was applied</translation>
    </message>
    <message>
        <source>恢复完成，已应用：%1</source>
        <translation>Restore finished, applied: %1</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>；%1 项已一致，未发送</source>
        <translation>; %1 already matching, nothing sent</translation>
    </message>
    <message>
        <source>；%1 项未确认、离线或失败</source>
        <translation>; %1 unconfirmed, offline or failed</translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
    <message>
        <source>无法应用：%1。未应用任何更改。</source>
        <translation>Cannot apply: %1. Nothing was changed.</translation>
    </message>
    <message>
        <source>文件中的保密项 %1 不导入，保留本机的值。</source>
        <translation> The file carries the secret setting %1: it is not imported, this PC keeps its own value.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>以下设置会删除录音或停止录音：

%1

确定要应用吗？</source>
        <translation>These settings would delete recordings or stop recording:

%1

Apply them anyway?</translation>
    </message>
    <message>
        <source>仍然应用</source>
        <translation>Apply anyway</translation>
    </message>
    <message>
        <source>不应用</source>
        <translation>Do not apply</translation>
    </message>
    <message>
        <source>未应用任何更改。</source>
        <translation>Nothing was changed.</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>QSystemSettingsDlg</name>
    <message>
        <source>系统设置</source>
        <translation>System settings</translation>
    </message>
    <message>
        <source> 系统设置</source>
        <translation> System settings</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>设置文件 %1 无法写入，设置未保存</source>
        <translation>The settings file %1 cannot be written; the settings were not saved</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>QTermianlEditDlg</name>
    <message>
        <source> 终端设置</source>
        <translation> Terminal settings</translation>
    </message>
    <message>
        <source> 设备编号</source>
        <translation> Device ID</translation>
    </message>
    <message>
        <source>设备名字</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>增加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>请输入设备编号。</source>
        <translation>Enter a device number.</translation>
    </message>
    <message>
        <source>设备编号 %1 已存在：请换一个编号，或先删除已有的终端。</source>
        <translation>Device number %1 exists already: choose another number, or delete the existing terminal first.</translation>
    </message>
    <message>
        <source>%1–%2</source>
        <translation>%1–%2</translation>
    </message>
    <message>
        <source>终端编号，%1 到 %2</source>
        <translation>Terminal number, %1 to %2</translation>
    </message>
    <message>
        <source>设备编号“%1”无效：请输入 %2 到 %3 之间的整数。</source>
        <translation>Device number &quot;%1&quot; is not valid: enter a whole number from %2 to %3.</translation>
    </message>
    <message>
        <source>设备编号 %1 超出范围：终端编号为 %2 到 %3。</source>
        <translation>Device number %1 is out of range: terminal numbers are %2 to %3.</translation>
    </message>
    <message>
        <source>终端设置</source>
        <translation>Terminal settings</translation>
    </message>
</context>
<context>
    <name>QTerminalCallCtrl</name>
    <message>
        <source>增加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>终端 %1 无法保存到数据库（数据库未打开或只读）。请检查数据目录的写权限后重试。</source>
        <translation>Terminal %1 could not be saved to the database (not open or read-only). Check that the data folder is writable, then try again.</translation>
    </message>
    <message>
        <source>终端控制</source>
        <translation>Terminals</translation>
    </message>
    <message>
        <source>终端 %1 无法从数据库删除（数据库未打开）。终端仍保留；请检查数据目录后重试。</source>
        <translation>Terminal %1 could not be deleted from the database (it is not open). The terminal stays; check the data folder, then try again.</translation>
    </message>
    <message>
        <source>按名称或编号筛选</source>
        <translation>Filter by name or number</translation>
    </message>
    <message>
        <source>只显示名称或编号中含有这段文字的终端；Esc 清除</source>
        <translation>Show only terminals whose name or number contains this text; Esc clears it</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>选中筛选后显示的所有终端</source>
        <translation>Select every terminal the filter shows</translation>
    </message>
    <message>
        <source>取消选择</source>
        <translation>Deselect</translation>
    </message>
    <message>
        <source>取消所有终端的选中</source>
        <translation>Deselect all terminals</translation>
    </message>
    <message>
        <source>发送开</source>
        <translation>Send on</translation>
    </message>
    <message>
        <source>打开所有选中终端的发送（可以讲话）</source>
        <translation>Turn sending on for every selected terminal (they can talk)</translation>
    </message>
    <message>
        <source>发送关</source>
        <translation>Send off</translation>
    </message>
    <message>
        <source>关闭所有选中终端的发送（不能讲话）</source>
        <translation>Turn sending off for every selected terminal (they cannot talk)</translation>
    </message>
    <message>
        <source>接收开</source>
        <translation>Receive on</translation>
    </message>
    <message>
        <source>打开所有选中终端的接收（可以收听）</source>
        <translation>Turn receiving on for every selected terminal (they can listen)</translation>
    </message>
    <message>
        <source>接收关</source>
        <translation>Receive off</translation>
    </message>
    <message>
        <source>关闭所有选中终端的接收（听不到）</source>
        <translation>Turn receiving off for every selected terminal (they hear nothing)</translation>
    </message>
    <message>
        <source>紧凑显示</source>
        <translation>Compact</translation>
    </message>
    <message>
        <source>缩小终端方块，一屏显示更多终端</source>
        <translation>Smaller tiles: more terminals on one screen</translation>
    </message>
    <message>
        <source>没有匹配的终端</source>
        <translation>No matching terminal</translation>
    </message>
    <message>
        <source>显示 %1 / %2，已选 %3</source>
        <translation>Showing %1 / %2, %3 selected</translation>
    </message>
</context>
<context>
    <name>QTerminalCallItem</name>
    <message>
        <source>终端控制</source>
        <translation>Terminals</translation>
    </message>
    <message>
        <source>切换接收权限</source>
        <translation>Switch receive permission</translation>
    </message>
    <message>
        <source>切换发送权限</source>
        <translation>Switch send permission</translation>
    </message>
    <message>
        <source>删除终端</source>
        <translation>Delete terminal</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>终端 %1 没有注册到呼叫控制，无法切换发送或接收。请删除该终端后重新添加。</source>
        <translation>Terminal %1 is not registered with the call control, so send and receive cannot be switched. Delete the terminal and add it again.</translation>
    </message>
    <message>
        <source>终端 %1 的呼叫控制状态 %2 无法识别，未作切换。</source>
        <translation>Terminal %1 has an unknown call-control state %2; nothing was switched.</translation>
    </message>
    <message>
        <source>选中后可与其他选中的终端一起切换</source>
        <translation>Selected terminals are switched together</translation>
    </message>
    <message>
        <source>收</source>
        <translation>Rx</translation>
    </message>
    <message>
        <source>发</source>
        <translation>Tx</translation>
    </message>
    <message>
        <source>编号超范围，不广播</source>
        <translation>Bad ID, not sent</translation>
    </message>
    <message>
        <source>终端未上报</source>
        <translation>Terminal not reported</translation>
    </message>
    <message>
        <source>开</source>
        <translation>on</translation>
    </message>
    <message>
        <source>关</source>
        <translation>off</translation>
    </message>
    <message>
        <source>上报 发%1 收%2</source>
        <translation>Rep. Tx %1 Rx %2</translation>
    </message>
    <message>
        <source>发送：%1</source>
        <translation>Send: %1</translation>
    </message>
    <message>
        <source>接收：%1</source>
        <translation>Receive: %1</translation>
    </message>
    <message>
        <source>终端上报（%1）：发送%2，接收%3</source>
        <translation>Terminal reported (%1): send %2, receive %3</translation>
    </message>
    <message>
        <source>终端尚未上报自己的状态</source>
        <translation>The terminal has not reported its state yet</translation>
    </message>
    <message>
        <source>编号 %1 超出 %2 到 %3 的范围：呼叫控制无法寻址，不会广播，也不能切换。请删除后用有效编号重新添加。</source>
        <translation>Number %1 is outside %2 to %3: the call control cannot address it, so it is never sent and cannot be switched. Delete it and add it again with a valid number.</translation>
    </message>
    <message>
        <source>终端没有注册到呼叫控制，无法切换</source>
        <translation>The terminal is not registered with the call control and cannot be switched</translation>
    </message>
    <message>
        <source>单击关闭发送（终端不能讲话）</source>
        <translation>Click to turn sending off (the terminal cannot talk)</translation>
    </message>
    <message>
        <source>单击打开发送（终端可以讲话）</source>
        <translation>Click to turn sending on (the terminal can talk)</translation>
    </message>
    <message>
        <source>单击关闭接收（终端听不到）</source>
        <translation>Click to turn receiving off (the terminal hears nothing)</translation>
    </message>
    <message>
        <source>单击打开接收（终端可以收听）</source>
        <translation>Click to turn receiving on (the terminal can listen)</translation>
    </message>
    <message>
        <source>删除终端 %1</source>
        <translation>Delete terminal %1</translation>
    </message>
    <message>
        <source>是否确认要删除终端“%1”（编号 %2）？</source>
        <translation>Delete terminal &quot;%1&quot; (number %2)?</translation>
    </message>
    <message>
        <source>终端 %1 的编号超出 %2 到 %3 的范围，呼叫控制无法寻址，不能切换。请删除该终端后用有效编号重新添加。</source>
        <translation>Terminal %1 has a number outside %2 to %3: the call control cannot address it, so it cannot be switched. Delete the terminal and add it again with a valid number.</translation>
    </message>
    <message>
        <source>终端</source>
        <translation>Terminal</translation>
    </message>
</context>
<context>
    <name>QTerminalManagerDlg</name>
    <message>
        <source>呼叫控制</source>
        <translation>Calls</translation>
    </message>
    <message>
        <source>终端控制</source>
        <translation>Terminals</translation>
    </message>
</context>
<context>
    <name>QVoiceManagerDlg</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>录音控制</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <source>录音管理</source>
        <translation>Recordings</translation>
    </message>
    <message>
        <source>实时监听</source>
        <translation>Live</translation>
    </message>
</context>
<context>
    <name>QWLiveListenDlg</name>
    <message>
        <source>监听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>设备名称</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>区域密码</source>
        <translation>Zone password</translation>
    </message>
    <message>
        <source>组号</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>语音类型</source>
        <translation>Voice type</translation>
    </message>
    <message>
        <source>通话时长</source>
        <translation>Talk duration</translation>
    </message>
    <message>
        <source>电平</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>录音播放开始，实时监听已停止</source>
        <translation>Recording playback started; live listening stopped</translation>
    </message>
    <message>
        <source>当前没有通话</source>
        <translation>No talk at the moment</translation>
    </message>
    <message>
        <source>监听已停止</source>
        <translation>Listening stopped</translation>
    </message>
    <message>
        <source>请先选择一路通话</source>
        <translation>Select a talk first</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>正在监听 %1</source>
        <translation>Listening to %1</translation>
    </message>
    <message>
        <source>通话已结束，监听已停止</source>
        <translation>The talk ended; listening stopped</translation>
    </message>
    <message>
        <source>声音输出中断（音频输出设备不可用），监听已停止</source>
        <translation>The sound output failed (the audio output device is unavailable); listening stopped</translation>
    </message>
    <message>
        <source>无法监听：这路通话已结束</source>
        <translation>Cannot listen: this talk has ended</translation>
    </message>
    <message>
        <source>无法监听：没有声音输出（没有可用的音频输出设备）</source>
        <translation>Cannot listen: no sound output (no audio output device available)</translation>
    </message>
</context>
<context>
    <name>QWRecordCtrlDlg</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>0-0-0 0:0:0</source>
        <translation>0-0-0 0:0:0</translation>
    </message>
    <message>
        <source>开始或停止录音</source>
        <translation>Start or stop recording</translation>
    </message>
    <message>
        <source>录音中</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>未录音</source>
        <translation>Not recording</translation>
    </message>
    <message>
        <source>已请求录音，但没有写入</source>
        <translation>Recording requested, nothing written</translation>
    </message>
    <message>
        <source>已请求录音，但没有任何录音写入磁盘：%1（%2）。每秒重试一次，可写后自动继续录音。</source>
        <translation>Recording is requested, but nothing is being written to disk: %1 (%2). Retried once a second; recording resumes by itself once the volume is writable.</translation>
    </message>
    <message>
        <source>录音开关</source>
        <translation>Recording switch</translation>
    </message>
    <message>
        <source>磁盘剩余空间低于下限，新的录音文件不再打开，录音已暂停；空间恢复后自动继续录音。</source>
        <translation>Free disk space is below the floor: no new recording files are opened and recording is paused; it resumes by itself once space returns.</translation>
    </message>
    <message>
        <source>录音索引无法写入：录音仍写入文件，但录音管理中暂时查不到；索引恢复后按文件名自动补建，也可在录音管理中点击“重建索引”。</source>
        <translation>The recording index cannot be written: recording goes on into files, but the recordings cannot be found in Recordings for now; once the index works again they are indexed from their file names, or click &quot;Rebuild index&quot; in Recordings.</translation>
    </message>
    <message>
        <source>停止录音</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>确定要停止录音吗？停止后所有基站的通话都不再录音，直到再次开始录音。</source>
        <translation>Stop recording? No talk of any base station is recorded until recording is started again.</translation>
    </message>
</context>
<context>
    <name>QWRecordManagerDlg</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>yyyy-MM-dd hh:mm:ss</source>
        <translation>yyyy-MM-dd hh:mm:ss</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>设备名称</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>语音类型</source>
        <translation>Voice type</translation>
    </message>
    <message>
        <source>区域密码</source>
        <translation>Zone password</translation>
    </message>
    <message>
        <source>组号</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>最近1小时</source>
        <translation>Last hour</translation>
    </message>
    <message>
        <source>今天</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>昨天</source>
        <translation>Yesterday</translation>
    </message>
    <message>
        <source>最近7天</source>
        <translation>Last 7 days</translation>
    </message>
    <message>
        <source>全部类型</source>
        <translation>All types</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>全部设备</source>
        <translation>All devices</translation>
    </message>
    <message>
        <source>共 %1 条录音，总时长 %2</source>
        <translation>%1 recordings, %2 in total</translation>
    </message>
    <message>
        <source>删除录音</source>
        <translation>Delete recordings</translation>
    </message>
    <message>
        <source>确定删除选中的 %1 条录音（总时长 %2）吗？删除后无法恢复。</source>
        <translation>Delete the %1 selected recordings (%2 in total)? This cannot be undone.</translation>
    </message>
    <message>
        <source>正在导出录音...</source>
        <translation>Exporting recordings...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>导出录音</source>
        <translation>Export recordings</translation>
    </message>
    <message>
        <source>无法写入导出位置：%1</source>
        <translation>Cannot write to the export location: %1</translation>
    </message>
    <message>
        <source>导出位置的磁盘已满：%1</source>
        <translation>The disk of the export location is full: %1</translation>
    </message>
    <message>
        <source>无法读取录音文件：%1</source>
        <translation>Cannot read the recording file: %1</translation>
    </message>
    <message>
        <source>编码失败：%1</source>
        <translation>Encoding failed: %1</translation>
    </message>
    <message>
        <source>没有留下导出的文件。</source>
        <translation>No exported file was left behind.</translation>
    </message>
    <message>
        <source>已导出 %1 个文件：%2</source>
        <translation>Exported %1 files: %2</translation>
    </message>
    <message>
        <source>导出已取消，没有留下导出的文件。</source>
        <translation>Export cancelled; no exported file was left behind.</translation>
    </message>
    <message>
        <source>录音管理</source>
        <translation>Recordings</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的文件管理器。录音文件在下面的文件夹中，可复制路径后自行打开：</source>
        <translation>No file manager can open the folder. The recording files are in the folder below; copy the path and open it yourself:</translation>
    </message>
    <message>
        <source>这条录音的时间不是有效的格式（录音索引被改动过），找不到对应的录音文件。</source>
        <translation>This recording&apos;s time is not in a valid form (the recording index was changed by hand): no recording file matches it.</translation>
    </message>
    <message>
        <source>%1 条录音未能删除：录音文件无法删除，或录音索引无法写入。这些录音仍在列表中；请检查录音文件夹的写权限后重试。</source>
        <translation>%1 recordings could not be deleted: a recording file could not be removed or the recording index could not be written. They are still in the list; check that the recording folder is writable, then try again.</translation>
    </message>
    <message>
        <source>重建索引</source>
        <translation>Rebuild index</translation>
    </message>
    <message>
        <source>为没有索引记录的录音文件按文件名补建索引</source>
        <translation>Index the recording files that have no index entry, from their file names</translation>
    </message>
    <message>
        <source>索引无法写入：%1</source>
        <translation>The index cannot be written: %1</translation>
    </message>
    <message>
        <source>已补建 %1 条索引</source>
        <translation>%1 index entries added</translation>
    </message>
    <message>
        <source>打开录音文件位置</source>
        <translation>Open recording file folder</translation>
    </message>
</context>
<context>
    <name>QWTitle</name>
    <message>
        <source>QWidget#QWTitle{background-color: rgb(255, 255, 255);}</source>
        <translation>QWidget#QWTitle{background-color: rgb(255, 255, 255);}</translation>
    </message>
    <message>
        <source>QGroupBox#groupBox{background-color: rgb(255, 255, 255);border: none;}</source>
        <translation>QGroupBox#groupBox{background-color: rgb(255, 255, 255);border: none;}</translation>
    </message>
    <message>
        <source>QPushButton#btnMin {background-image: url(:/images/images/btnMin.png);border: none; }QPushButton#btnMin:hover {background-image: url(:/images/images/btnMinHover.png);}</source>
        <translation>QPushButton#btnMin {background-image: url(:/images/images/btnMin.png);border: none; }QPushButton#btnMin:hover {background-image: url(:/images/images/btnMinHover.png);}</translation>
    </message>
    <message>
        <source>QPushButton#btnMax {background-image: url(:/images/images/btnMax.png);border: none; }QPushButton#btnMax:hover {background-image: url(:/images/images/btnMaxHover.png);}</source>
        <translation>QPushButton#btnMax {background-image: url(:/images/images/btnMax.png);border: none; }QPushButton#btnMax:hover {background-image: url(:/images/images/btnMaxHover.png);}</translation>
    </message>
    <message>
        <source>QPushButton#btnClose {background-image: url(:/images/images/btnClose.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover.png);}</source>
        <translation>QPushButton#btnClose {background-image: url(:/images/images/btnClose.png);border: none; }QPushButton#btnClose:hover {background-image: url(:/images/images/btnCloseHover.png);}</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>System settings</translation>
    </message>
    <message>
        <source>QPushButton#btnSettings {background-image: url(:/images/images/btnSettings.png);border: none; }QPushButton#btnSettings:hover {background-image: url(:/images/images/btnSettingsHover.png);}</source>
        <translation>QPushButton#btnSettings {background-image: url(:/images/images/btnSettings.png);border: none; }QPushButton#btnSettings:hover {background-image: url(:/images/images/btnSettingsHover.png);}</translation>
    </message>
    <message>
        <source>操作记录</source>
        <translation>Change log</translation>
    </message>
    <message>
        <source>导出站点配置</source>
        <translation>Export site</translation>
    </message>
    <message>
        <source>导入站点配置</source>
        <translation>Import site</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>最大化 / 还原</source>
        <translation>Maximise / restore</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>标题栏</source>
        <translation>Title bar</translation>
    </message>
</context>
<context>
    <name>RecordFilter</name>
    <message>
        <source>中转</source>
        <translation>Relayed</translation>
    </message>
    <message>
        <source>代理</source>
        <translation>Proxied</translation>
    </message>
</context>
<context>
    <name>RecordTimeText</name>
    <message>
        <source>%1天 %2</source>
        <translation>%1 d %2</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>权限不足</source>
        <translation>Insufficient rights</translation>
    </message>
    <message>
        <source>程序必须管理员权限运行，是否自动以管理员重新启动？</source>
        <translation>The program must run with administrator rights. Restart it as administrator now?</translation>
    </message>
    <message>
        <source>无法启动</source>
        <translation>Cannot start</translation>
    </message>
    <message>
        <source>数据目录无法准备：
%1</source>
        <translation>The data folder could not be prepared:
%1</translation>
    </message>
    <message>
        <source>VelMs 已在运行</source>
        <translation>VelMs is already running</translation>
    </message>
    <message>
        <source>VelMs 已在运行（%1），使用同一数据目录 %2。
两个进程共用一个端口会分走彼此的数据报，本次启动已取消。</source>
        <translation>VelMs is already running (%1) with the same data folder %2.
Two processes on one port would take each other&apos;s datagrams; this start was cancelled.</translation>
    </message>
    <message>
        <source>锁文件 %1</source>
        <translation>lock file %1</translation>
    </message>
    <message>
        <source>系统只给了链路 %1 字节的接收缓冲区（需要 %2 字节），满负荷时可能丢失语音。
以管理员执行下面一行即可永久解决：
%3</source>
        <translation>The system gave the link a receive buffer of only %1 bytes (%2 bytes needed); voice may be lost at full load.
Running this line as administrator fixes it for good:
%3</translation>
    </message>
    <message>
        <source>数据目录 %1 无法写入（%2），录音和设置无法保存。</source>
        <translation>The data folder %1 cannot be written (%2); recordings and settings cannot be saved.</translation>
    </message>
    <message>
        <source>接收缓冲区</source>
        <translation>Receive buffer</translation>
    </message>
    <message>
        <source>不再显示</source>
        <translation>Do not show again</translation>
    </message>
    <message>
        <source>数据目录</source>
        <translation>Data folder</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>设置文件中有无效的值，已使用默认值：
%1</source>
        <translation>The settings file has invalid values; the defaults were used:
%1</translation>
    </message>
    <message>
        <source>接管数据目录</source>
        <translation>Take over the data folder</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start-up</translation>
    </message>
    <message>
        <source>进程 %1，主机 %2，锁文件 %3</source>
        <translation>process %1, host %2, lock file %3</translation>
    </message>
    <message>
        <source>%1 天 %2 小时</source>
        <translation>%1 d %2 h</translation>
    </message>
    <message>
        <source>%1 小时 %2 分钟</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>%1 分钟</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>数据目录 %1 被主机 %2 上的进程 %3 锁定（锁文件 %4），锁已 %5 未更新，主机 %2 也没有应答。
若那台电脑已不再使用这个数据目录，可以由本机接管。接管吗？</source>
        <translation>The data folder %1 is locked by process %3 on host %2 (lock file %4); the lock has not been refreshed for %5, and host %2 does not answer.
If that PC no longer uses this data folder, this PC can take it over. Take it over?</translation>
    </message>
    <message>
        <source>锁由另一台电脑 %1 持有，%2 前更新过；超过 %3 未更新且该主机没有应答时，可以在启动时接管。</source>
        <translation>The lock is held by another PC, %1, and was refreshed %2 ago; once it goes unrefreshed for more than %3 and that host does not answer, it can be taken over at start-up.</translation>
    </message>
    <message>
        <source>锁已 %1 未更新，但主机 %2 仍有应答，因此不接管。</source>
        <translation>The lock has not been refreshed for %1, but host %2 still answers, so it is not taken over.</translation>
    </message>
    <message>
        <source>未接管。</source>
        <translation>Not taken over.</translation>
    </message>
    <message>
        <source>锁已 %1 未更新，主机 %2 没有应答；接管需要有人确认，请在桌面上启动（不带 --no-prompt）。</source>
        <translation>The lock has not been refreshed for %1 and host %2 does not answer; a takeover needs someone to confirm it: start the program on the desktop (without --no-prompt).</translation>
    </message>
    <message>
        <source>VelMs 引擎正在运行</source>
        <translation>The VelMs engine is running</translation>
    </message>
    <message>
        <source>打开现场网页</source>
        <translation>Open the floor web page</translation>
    </message>
    <message>
        <source>VelMs 引擎（velmsd，进程 %1）正在本机运行：录音、告警和设备链路都由它负责，关闭本窗口也不会中断。
桌面程序不再启动第二个链路（否则会分走基站的数据报）。现场网页在 http://127.0.0.1:%2/ 。</source>
        <translation>The VelMs engine (velmsd, process %1) is running on this computer: it looks after recording, alarms and the link to the devices, and closing this window does not stop them.
The program does not start a second link (it would take datagrams from the base stations). The floor web page is at http://127.0.0.1:%2/.</translation>
    </message>
</context>
<context>
    <name>SwitcherLists</name>
    <message>
        <source>没有切换台目录</source>
        <translation>No switcher catalogue</translation>
    </message>
    <message>
        <source>切换台目录文件 config\TallyCfg-v2-HX720.txt 不存在或无法读取，品牌和型号无法选择。</source>
        <translation>The switcher catalogue file config\TallyCfg-v2-HX720.txt is missing or unreadable, so no brand or model can be chosen.</translation>
    </message>
</context>
</TS>
