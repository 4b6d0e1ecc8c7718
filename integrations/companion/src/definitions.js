// Actions, feedbacks, variables and presets, built from the site state. The controller is what actions
// call (the API client wrapped with error reporting); keeping both passed in lets tests drive them directly.

const White = 0xffffff
const Black = 0x000000
const Red = 0xcc0000
const Green = 0x009900
const Amber = 0xcc8800
const Grey = 0x444444

const Switch = [
	{ id: 'on', label: 'On' },
	{ id: 'off', label: 'Off' },
	{ id: 'toggle', label: 'Toggle' },
]

export function nextValue(current, mode) {
	if (mode === 'on') return true
	if (mode === 'off') return false
	return !current
}

function terminalChoices(state) {
	const list = [...state.terminals.values()].map((t) => ({ id: t.id, label: t.name ? `${t.id} ${t.name}` : `${t.id}` }))
	return list.length ? list : [{ id: 0, label: '(no terminal)' }]
}

function stationChoices(state) {
	const list = [...state.stations.values()].map((s) => ({
		id: s.serial,
		label: s.name ? `${s.name} (${s.serial})` : s.serial,
	}))
	return list.length ? list : [{ id: '', label: '(no station)' }]
}

export function actionDefinitions(state, controller) {
	const terminalOption = {
		type: 'dropdown',
		id: 'terminal',
		label: 'Terminal',
		choices: terminalChoices(state),
		default: terminalChoices(state)[0].id,
		allowCustom: true,
	}
	const latch = (which) => ({
		name: `Terminal ${which}`,
		options: [terminalOption, { type: 'dropdown', id: 'mode', label: 'Set', choices: Switch, default: 'toggle' }],
		callback: async (action) => {
			const id = Number(action.options.terminal)
			const t = state.terminals.get(id)
			if (!t) return controller.report(`terminal ${id} is not known`)
			await controller.call(() =>
				controller.client.setTerminal(id, { [which]: nextValue(t[which], action.options.mode) }),
			)
		},
	})
	return {
		terminal_talk: latch('talk'),
		terminal_listen: latch('listen'),
		terminal_add: {
			name: 'Add terminal',
			options: [
				{ type: 'number', id: 'id', label: 'Terminal ID (1-255)', min: 1, max: 255, default: 1 },
				{ type: 'textinput', id: 'name', label: 'Name', default: '' },
			],
			callback: async (action) => {
				await controller.call(() =>
					controller.client.addTerminal(Number(action.options.id), String(action.options.name ?? '')),
				)
				await controller.resync()
			},
		},
		terminal_remove: {
			name: 'Remove terminal',
			options: [terminalOption],
			callback: async (action) => {
				await controller.call(() => controller.client.removeTerminal(Number(action.options.terminal)))
				await controller.resync()
			},
		},
		recording: {
			name: 'Recording',
			options: [{ type: 'dropdown', id: 'mode', label: 'Set', choices: Switch, default: 'toggle' }],
			callback: async (action) => {
				await controller.call(() => controller.client.setRecording(nextValue(state.recording, action.options.mode)))
			},
		},
		discovery: {
			name: 'Start discovery',
			options: [],
			callback: async () => {
				await controller.call(() => controller.client.discovery())
			},
		},
		alarm_acknowledge: {
			name: 'Acknowledge alarm',
			options: [],
			callback: async () => {
				if (!state.alarms) {
					state.acknowledge()
					controller.changed(['stations'])
					return
				}
				// The server's acknowledgement: recorded there with this client and seen by every other client.
				const done = await controller.call(() => controller.client.acknowledgeAlarms())
				for (const a of done || []) state.setAlarm(a)
				controller.changed(['stations'])
			},
		},
	}
}

export function feedbackDefinitions(state) {
	const terminalOption = {
		type: 'dropdown',
		id: 'terminal',
		label: 'Terminal',
		choices: terminalChoices(state),
		default: terminalChoices(state)[0].id,
		allowCustom: true,
	}
	const stationOption = {
		type: 'dropdown',
		id: 'station',
		label: 'Station',
		choices: stationChoices(state),
		default: stationChoices(state)[0].id,
		allowCustom: true,
	}
	const terminalFeedback = (which, name) => ({
		type: 'boolean',
		name,
		defaultStyle: { bgcolor: Green, color: White },
		options: [terminalOption],
		callback: (fb) => !!state.terminals.get(Number(fb.options.terminal))?.[which],
	})
	return {
		terminal_talk: terminalFeedback('talk', 'Terminal may talk'),
		terminal_listen: terminalFeedback('listen', 'Terminal may listen'),
		station_state: {
			type: 'boolean',
			name: 'Station state',
			defaultStyle: { bgcolor: Red, color: White },
			options: [
				stationOption,
				{
					type: 'dropdown',
					id: 'state',
					label: 'State',
					choices: [
						{ id: 'online', label: 'Online' },
						{ id: 'offline', label: 'Offline' },
						{ id: 'maintenance', label: 'Maintenance' },
					],
					default: 'offline',
				},
			],
			callback: (fb) => state.stationState(String(fb.options.station)) === fb.options.state,
		},
		recording_on: {
			type: 'boolean',
			name: 'Recording on',
			defaultStyle: { bgcolor: Red, color: White },
			options: [],
			callback: () => state.recording,
		},
		alarm_count: {
			type: 'boolean',
			name: 'Stations alarming (at least)',
			defaultStyle: { bgcolor: Red, color: White },
			options: [{ type: 'number', id: 'min', label: 'At least', min: 1, max: 1000, default: 1 }],
			callback: (fb) => state.alarming().length >= Number(fb.options.min || 1),
		},
	}
}

export function variableDefinitions(state) {
	const defs = [
		{ variableId: 'stations_online', name: 'Stations online' },
		{ variableId: 'stations_offline', name: 'Stations offline' },
		{ variableId: 'stations_alarming', name: 'Stations alarming' },
		{ variableId: 'alarms_unacknowledged', name: 'Alarms not acknowledged (any kind)' },
		{ variableId: 'recording', name: 'Recording (on/off)' },
	]
	for (const t of state.terminals.values()) {
		defs.push({ variableId: `terminal_${t.id}_name`, name: `Terminal ${t.id} name` })
		defs.push({ variableId: `terminal_${t.id}_state`, name: `Terminal ${t.id} state` })
	}
	return defs
}

export function terminalStateText(t) {
	if (t.talk && t.listen) return 'talk+listen'
	if (t.talk) return 'talk'
	if (t.listen) return 'listen'
	return 'muted'
}

export function variableValues(state) {
	const c = state.counts()
	const values = {
		stations_online: c.online,
		stations_offline: c.offline,
		stations_alarming: c.alarming,
		alarms_unacknowledged: c.unacknowledged,
		recording: state.recording ? 'on' : 'off',
	}
	for (const t of state.terminals.values()) {
		values[`terminal_${t.id}_name`] = t.name
		values[`terminal_${t.id}_state`] = terminalStateText(t)
	}
	return values
}

export function presetDefinitions(state, label = 'velms') {
	const presets = {}
	for (const t of state.terminals.values()) {
		for (const which of ['talk', 'listen']) {
			presets[`terminal_${t.id}_${which}`] = {
				type: 'button',
				category: which === 'talk' ? 'Terminals: talk' : 'Terminals: listen',
				name: `${t.name || t.id} ${which}`,
				style: {
					text: `${t.name || t.id}\n${which === 'talk' ? 'TALK' : 'LISTEN'}`,
					size: '14',
					color: White,
					bgcolor: Grey,
				},
				steps: [{ down: [{ actionId: `terminal_${which}`, options: { terminal: t.id, mode: 'toggle' } }], up: [] }],
				feedbacks: [
					{ feedbackId: `terminal_${which}`, options: { terminal: t.id }, style: { bgcolor: Green, color: White } },
				],
			}
		}
	}
	// Hold to talk: talk on while the button is held, off when it is let go.
	for (const t of state.terminals.values()) {
		presets[`terminal_${t.id}_hold_talk`] = {
			type: 'button',
			category: 'Terminals: hold to talk',
			name: `${t.name || t.id} hold to talk`,
			style: { text: `${t.name || t.id}\nPTT`, size: '14', color: White, bgcolor: Grey },
			steps: [
				{
					down: [{ actionId: 'terminal_talk', options: { terminal: t.id, mode: 'on' } }],
					up: [{ actionId: 'terminal_talk', options: { terminal: t.id, mode: 'off' } }],
				},
			],
			feedbacks: [
				{ feedbackId: 'terminal_talk', options: { terminal: t.id }, style: { bgcolor: Green, color: White } },
			],
		}
	}
	for (const s of state.stations.values()) {
		presets[`station_${s.serial}`] = {
			type: 'button',
			category: 'Stations: alarm',
			name: s.name || s.serial,
			style: { text: s.name || s.serial.slice(-8), size: 'auto', color: White, bgcolor: Green },
			steps: [{ down: [{ actionId: 'alarm_acknowledge', options: {} }], up: [] }],
			feedbacks: [
				{
					feedbackId: 'station_state',
					options: { station: s.serial, state: 'offline' },
					style: { bgcolor: Red, color: White },
				},
				{
					feedbackId: 'station_state',
					options: { station: s.serial, state: 'maintenance' },
					style: { bgcolor: Amber, color: Black },
				},
			],
		}
	}
	presets.alarm = {
		type: 'button',
		category: 'Site',
		name: 'Alarm count (press to acknowledge)',
		style: { text: `ALARM\n$(${label}:stations_alarming)`, size: '18', color: White, bgcolor: Grey },
		steps: [{ down: [{ actionId: 'alarm_acknowledge', options: {} }], up: [] }],
		feedbacks: [{ feedbackId: 'alarm_count', options: { min: 1 }, style: { bgcolor: Red, color: White } }],
	}
	presets.recording = {
		type: 'button',
		category: 'Site',
		name: 'Recording on/off',
		style: { text: 'REC', size: '18', color: White, bgcolor: Grey },
		steps: [{ down: [{ actionId: 'recording', options: { mode: 'toggle' } }], up: [] }],
		feedbacks: [{ feedbackId: 'recording_on', options: {}, style: { bgcolor: Red, color: White } }],
	}
	return presets
}
