// Against a real VelMs with a simulated fleet (tests/support/with-velms-netns.sh provides both, in network
// namespaces of their own). Skipped when run without them.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import { Connection, Status } from '../src/connection.js'
import { actionDefinitions, feedbackDefinitions } from '../src/definitions.js'

const api = process.env.VELMS_API_URL ? new URL(process.env.VELMS_API_URL) : null
const skip = api ? false : 'needs VELMS_API_URL (run through tests/support/with-velms-netns.sh)'
const config = (token) => ({ host: api.hostname, port: Number(api.port), token, https: false })

function simulator(command) {
	fs.appendFileSync(process.env.VELSIM_CMD, command + '\n')
}

// Resolves when the predicate holds, polling the module's own state (which only events change).
async function until(what, predicate, ms = 15000) {
	const end = Date.now() + ms
	while (Date.now() < end) {
		if (await predicate()) return
		await new Promise((r) => setTimeout(r, 50))
	}
	assert.fail(`timed out waiting for ${what}`)
}

function simulatorSaw(pattern) {
	return pattern.test(fs.readFileSync(process.env.VELSIM_LOG, 'utf8'))
}

let conn
let actions
let feedbacks
const statuses = []
const logs = []
let changes = 0

before(async () => {
	if (skip) return
	conn = new Connection(config(process.env.VELMS_TOKEN), {
		onStatus: (s, m) => statuses.push([s, m]),
		onLog: (level, m) => logs.push([level, m]),
		onChanged: () => changes++,
		streamOptions: { minRetryMs: 100, maxRetryMs: 500 },
	})
	await conn.start()
	await until('the first state', () => conn.status === Status.Ok)
	actions = () => actionDefinitions(conn.state, conn)
	feedbacks = () => feedbackDefinitions(conn.state)
})

after(() => conn && conn.stop())

test('a wrong token shows as refused, not as a crash', { skip }, async () => {
	const seen = []
	const bad = new Connection(config('not-the-token'), { onStatus: (s, m) => seen.push([s, m]) })
	await bad.start()
	await until('the refusal', () => seen.some(([s]) => s === Status.AuthenticationFailure))
	bad.stop()
})

test('an unreachable host shows as a connection failure', { skip }, async () => {
	const seen = []
	const gone = new Connection({ ...config(process.env.VELMS_TOKEN), port: 1 }, { onStatus: (s) => seen.push(s) })
	await gone.start()
	await until('the failure', () => seen.includes(Status.ConnectionFailure))
	gone.stop()
})

test('discovery brings the simulated stations, named and online', { skip }, async () => {
	await actions().discovery.callback({ options: {} })
	const serials = fs.readFileSync(process.env.VELSIM_SERIALS, 'utf8').split('\n').filter(Boolean)
	assert.ok(serials.length >= 2, 'the simulator listed its devices')
	await until('the stations in the module', () => serials.every((s) => conn.state.stations.has(s)))
	await until('station 0 online', () =>
		feedbacks().station_state.callback({ options: { station: serials[0], state: 'online' } }),
	)
})

test('adding a terminal and latching its talk and listen reach the devices', { skip }, async () => {
	await actions().terminal_add.callback({ options: { id: 41, name: 'Cam 41' } })
	await until('terminal 41 in the state', () => conn.state.terminals.has(41))
	// The broadcast carries the status for the terminal's id: 4 = talk and listen.
	await until('the broadcast with 41 talking and listening', () =>
		simulatorSaw(/rx callctrl zone=\S+ status=4 count=\d+ ids=[\d,]*\b41\b/),
	)

	const talk = actions().terminal_talk
	await talk.callback({ options: { terminal: 41, mode: 'off' } })
	await until('the talk feedback off', () => !feedbacks().terminal_talk.callback({ options: { terminal: 41 } }))
	assert.equal(feedbacks().terminal_listen.callback({ options: { terminal: 41 } }), true)
	await until('the broadcast with 41 listening only', () => simulatorSaw(/status=3 count=\d+ ids=[\d,]*\b41\b/))

	await actions().terminal_listen.callback({ options: { terminal: 41, mode: 'toggle' } })
	await until('listen toggled off', () => !conn.state.terminals.get(41).listen)
	await until('the broadcast with 41 muted', () => simulatorSaw(/status=1 count=\d+ ids=[\d,]*\b41\b/))

	await actions().terminal_remove.callback({ options: { terminal: 41 } })
	await until('terminal 41 gone', () => !conn.state.terminals.has(41))
})

test('recording switched from a button shows on its feedback', { skip }, async () => {
	const before = conn.state.recording
	await actions().recording.callback({ options: { mode: 'toggle' } })
	await until('the recording feedback', () => feedbacks().recording_on.callback({ options: {} }) === !before)
	await actions().recording.callback({ options: { mode: before ? 'on' : 'off' } })
	await until('recording back', () => conn.state.recording === before)
})

test('a dropped event stream reconnects and replays what happened meanwhile', { skip }, async () => {
	await actions().terminal_add.callback({ options: { id: 42, name: 'Cam 42' } })
	await until('terminal 42', () => conn.state.terminals.has(42))
	const stream = conn.events
	let reopened = 0
	stream.on('open', () => reopened++)
	// Drop the connection under the module, then change the terminal through another client while it is down.
	const other = new Connection(config(process.env.VELMS_TOKEN))
	stream.req.destroy()
	await other.client.setTerminal(42, { talk: false, listen: false })
	await until('the reconnection', () => reopened > 0)
	await until(
		'the replayed status',
		() => conn.state.terminals.get(42)?.talk === false && conn.state.terminals.get(42)?.listen === false,
	)
	await other.client.removeTerminal(42)
})

test('a station that stops answering turns offline and rings the alarm count', { skip, timeout: 30000 }, async () => {
	const serial = fs.readFileSync(process.env.VELSIM_SERIALS, 'utf8').split('\n')[0]
	simulator('silence 0')
	await until(
		'the offline feedback',
		() => feedbacks().station_state.callback({ options: { station: serial, state: 'offline' } }),
		20000,
	)
	if (conn.state.stations.get(serial).placed) {
		assert.equal(feedbacks().alarm_count.callback({ options: { min: 1 } }), true)
		await actions().alarm_acknowledge.callback({ options: {} })
		assert.equal(feedbacks().alarm_count.callback({ options: { min: 1 } }), false)
		// The acknowledgement is the program's own, seen by every client.
		const listed = await conn.client.alarms()
		const offline = listed.find((a) => a.kind === 'station.offline' && a.subject === serial)
		assert.equal(offline?.state, 'acknowledged')
	}
	simulator('resume 0')
	await until(
		'back online',
		() => feedbacks().station_state.callback({ options: { station: serial, state: 'online' } }),
		20000,
	)
})
