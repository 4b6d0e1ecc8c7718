import { test } from 'node:test'
import assert from 'node:assert/strict'
import { SiteState } from '../src/state.js'
import {
	nextValue,
	variableValues,
	presetDefinitions,
	feedbackDefinitions,
	actionDefinitions,
} from '../src/definitions.js'

function site() {
	const s = new SiteState()
	s.load({
		stations: [
			{ serial: 'S1', name: 'Stage', type: 0, online: true },
			{ serial: 'S2', name: 'Gallery', type: 0, online: false },
			{ serial: 'S3', name: 'Store', type: 1, online: false },
		],
		placements: [
			{ serial: 'S1', name: 'Stage', maintenance: false, online: true },
			{ serial: 'S2', name: 'Gallery', maintenance: false, online: false },
			{ serial: 'S4', name: 'Roof', maintenance: true, online: false },
		],
		terminals: [{ id: 5, name: 'Cam 1', talk: true, listen: false, status: 2 }],
		recording: { on: false, openFiles: [] },
	})
	return s
}

test('only placed, offline stations outside maintenance ring the alarm', () => {
	const s = site()
	// S2 placed and offline; S3 offline but not on the map; S4 placed but in maintenance.
	assert.deepEqual(s.alarming(), ['S2'])
	assert.deepEqual(s.counts(), { online: 1, offline: 3, alarming: 1, unacknowledged: 0 })
	assert.equal(s.stationState('S4'), 'maintenance')
	assert.equal(s.stationState('S9'), 'unknown')
})

test('an acknowledged alarm stays silent until the station comes back and drops again', () => {
	const s = site()
	s.acknowledge()
	assert.deepEqual(s.alarming(), [])
	s.apply({ type: 'station.offline', data: { serial: 'S1' } })
	assert.deepEqual(s.alarming(), ['S1'])
	s.apply({ type: 'station.online', data: { serial: 'S2' } })
	s.apply({ type: 'station.offline', data: { serial: 'S2' } })
	assert.deepEqual(s.alarming().sort(), ['S1', 'S2'])
})

test("with the server's alarm list, its station.offline alarms ring and acknowledgements come from it", () => {
	const s = new SiteState()
	const alarm = (id, subject, state, kind = 'station.offline') => ({ id, kind, subject, text: subject, state })
	s.load({
		stations: [
			{ serial: 'S1', name: 'Stage', type: 0, online: false },
			{ serial: 'S2', name: 'Gallery', type: 0, online: false },
		],
		placements: [{ serial: 'S1', name: 'Stage', maintenance: false, online: false }],
		alarms: [alarm(1, 'S1', 'active'), alarm(2, '/data', 'active', 'storage.floor')],
	})
	// S2 is offline but has no alarm (not on the map): the server decides, not the module.
	assert.deepEqual(s.alarming(), ['S1'])
	assert.equal(s.counts().unacknowledged, 2)
	// Acknowledged elsewhere (the program, another client): silent here too.
	assert.deepEqual(s.apply({ type: 'alarm.acknowledged', data: alarm(1, 'S1', 'acknowledged') }), ['stations'])
	assert.deepEqual(s.alarming(), [])
	assert.equal(s.isAlarming('S1', true), true)
	s.apply({ type: 'alarm.raised', data: alarm(3, 'S2', 'active') })
	assert.deepEqual(s.alarming(), ['S2'])
	s.apply({ type: 'alarm.cleared', data: alarm(3, 'S2', 'cleared') })
	s.apply({ type: 'alarm.cleared', data: alarm(1, 'S1', 'cleared') })
	assert.deepEqual(s.alarming(), [])
	assert.equal(s.counts().unacknowledged, 1)
	// The local rule is not used while the server's list is there.
	s.apply({ type: 'station.offline', data: { serial: 'S1' } })
	assert.deepEqual(s.alarming(), [])
})

test('alarm events are ignored when the server has no alarm list', () => {
	const s = site()
	assert.deepEqual(s.apply({ type: 'alarm.raised', data: { id: 1, kind: 'station.offline', subject: 'S1' } }), [])
	assert.deepEqual(s.alarming(), ['S2'])
})

const events = [
	['terminal.status', { id: 5, status: 3, talk: false, listen: true }, ['terminals']],
	['terminal.status', { id: 77, status: 4, talk: true, listen: true }, ['resync']],
	['station.online', { serial: 'S9' }, ['resync']],
	['recording.switched', { on: true }, ['recording']],
	['replay.gap', { oldestId: 10 }, ['resync']],
	['something.new', {}, []],
]
for (const [type, data, parts] of events) {
	test(`event ${type} ${JSON.stringify(data)} changes ${parts.join(',') || 'nothing'}`, () => {
		assert.deepEqual(site().apply({ type, data }), parts)
	})
}

test('toggle, on and off from either state', () => {
	for (const [current, mode, want] of [
		[false, 'toggle', true],
		[true, 'toggle', false],
		[false, 'on', true],
		[true, 'on', true],
		[true, 'off', false],
		[false, 'off', false],
	])
		assert.equal(nextValue(current, mode), want, `${current} ${mode}`)
})

test('variables and feedbacks follow the state', () => {
	const s = site()
	s.apply({ type: 'terminal.status', data: { id: 5, status: 4, talk: true, listen: true } })
	s.apply({ type: 'recording.switched', data: { on: true } })
	const v = variableValues(s)
	assert.equal(v.terminal_5_state, 'talk+listen')
	assert.equal(v.terminal_5_name, 'Cam 1')
	assert.equal(v.recording, 'on')
	assert.equal(v.stations_alarming, 1)
	const fb = feedbackDefinitions(s)
	assert.equal(fb.terminal_listen.callback({ options: { terminal: 5 } }), true)
	assert.equal(fb.station_state.callback({ options: { station: 'S2', state: 'offline' } }), true)
	assert.equal(fb.alarm_count.callback({ options: { min: 2 } }), false)
})

test('presets: talk and listen per terminal, one per station, naming the connection label in variables', () => {
	const p = presetDefinitions(site(), 'studio')
	assert.ok(p.terminal_5_talk && p.terminal_5_listen)
	assert.deepEqual(
		Object.keys(p)
			.filter((k) => k.startsWith('station_'))
			.sort(),
		['station_S1', 'station_S2', 'station_S3', 'station_S4'],
	)
	assert.match(p.alarm.style.text, /\$\(studio:stations_alarming\)/)
})

test('hold to talk: the preset switches talk on at the press and off at the release', async () => {
	const s = site()
	const p = presetDefinitions(s, 'studio').terminal_5_hold_talk
	assert.equal(p.category, 'Terminals: hold to talk')
	const [step] = p.steps
	const sent = []
	const controller = {
		client: { setTerminal: async (id, change) => sent.push([id, change]) },
		call: async (fn) => fn(),
		report: (m) => assert.fail(m),
	}
	const actions = actionDefinitions(s, controller)
	for (const phase of ['down', 'up'])
		for (const a of step[phase]) await actions[a.actionId].callback({ options: a.options })
	// Talk was on already: the press keeps it on rather than toggling it off.
	assert.deepEqual(sent, [
		[5, { talk: true }],
		[5, { talk: false }],
	])
})
