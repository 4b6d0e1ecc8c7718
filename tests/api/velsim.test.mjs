// The API against a real program and simulated devices (tests/support/with-velms-netns.sh), over HTTP or, with
// VELMS_HTTPS=1, HTTPS with the run's own certificate.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { spawnSync } from 'node:child_process'
import fs from 'node:fs'
import http from 'node:http'
import https from 'node:https'

const base = process.env.VELMS_API_URL ? new URL(process.env.VELMS_API_URL) : null
const skip = base ? false : 'needs VELMS_API_URL (run through tests/support/with-velms-netns.sh)'
const secure = base && base.protocol === 'https:'

function api(method, path, body, token = process.env.VELMS_TOKEN, parse = true) {
	const data = body === undefined ? undefined : Buffer.from(JSON.stringify(body))
	const options = {
		method,
		headers: { Authorization: `Bearer ${token}`, ...(data ? { 'Content-Type': 'application/json' } : {}) },
		ca: secure ? fs.readFileSync(process.env.VELMS_API_CA) : undefined,
	}
	return new Promise((resolve, reject) => {
		const req = (secure ? https : http).request(new URL(path, base), options, (res) => {
			let text = ''
			res.on('data', (c) => (text += c))
			res.on('end', () => resolve({ status: res.statusCode, text, json: parse && text ? JSON.parse(text) : null }))
		})
		req.on('error', reject)
		if (data) req.write(data)
		req.end()
	})
}

async function until(what, predicate, ms = 15000) {
	const end = Date.now() + ms
	while (Date.now() < end) {
		if (await predicate()) return
		await new Promise((r) => setTimeout(r, 100))
	}
	assert.fail(`timed out waiting for ${what}`)
}

const simulatorLog = () => fs.readFileSync(process.env.VELSIM_LOG, 'utf8')
const firstSerial = () => fs.readFileSync(process.env.VELSIM_SERIALS, 'utf8').split('\n')[0]

test('the station list is served over the chosen transport', { skip }, async () => {
	assert.equal((await api('POST', '/api/v1/discovery')).status, 202)
	await until('the stations', async () => (await api('GET', '/api/v1/stations')).json.stations.length >= 2)
	assert.equal((await api('GET', '/api/v1/system')).json.access, 'read-write')
})

test('a partial configuration reaches the device and its next report confirms it', { skip }, async () => {
	const serial = firstSerial()
	await until('the station', async () => (await api('GET', `/api/v1/stations/${serial}`)).status === 200)
	const before = (await api('GET', `/api/v1/stations/${serial}`)).json.config
	const channel = before.Channel === 7 ? 8 : 7
	const r = await api('PATCH', `/api/v1/stations/${serial}/config`, { Channel: channel })
	assert.equal(r.status, 202)
	assert.deepEqual(r.json.changed, ['Channel'])
	assert.equal(r.json.sent.Channel, channel)
	assert.equal(r.json.sent.ZoneMagic, before.ZoneMagic, 'the other fields are sent as cached')
	await until('the device applying it', () => new RegExp(`applied serial=${serial} changed=\\S*Channel`).test(simulatorLog()))
	await until('the report confirming it', async () => (await api('GET', `/api/v1/stations/${serial}`)).json.config.Channel === channel)
})

test('an out-of-range value is refused naming the field, and nothing is sent', { skip }, async () => {
	const serial = firstSerial()
	const sets = () => (simulatorLog().match(new RegExp(`rx config-set serial=${serial}`, 'g')) || []).length
	const sent = sets()
	const r = await api('PATCH', `/api/v1/stations/${serial}/config`, { Channel: 101, ZoneMagic: 3 })
	assert.equal(r.status, 400)
	assert.equal(r.json.error.field, 'Channel')
	await new Promise((res) => setTimeout(res, 500))
	assert.equal(sets(), sent)
})

test('the read-only token cannot configure a device', { skip }, async () => {
	const r = await api('PATCH', `/api/v1/stations/${firstSerial()}/config`, { Channel: 5 }, process.env.VELMS_READ_TOKEN)
	assert.equal(r.status, 403)
})

test("the program's metrics pass promtool and carry the process, build, station and request families", { skip }, async () => {
	const serial = firstSerial()
	await until('the station', async () => (await api('GET', `/api/v1/stations/${serial}`)).status === 200)
	assert.equal((await api('GET', '/api/v1/stations')).status, 200)
	const r = await api('GET', '/metrics', undefined, process.env.VELMS_READ_TOKEN, false)
	assert.equal(r.status, 200)
	const check = spawnSync('promtool', ['check', 'metrics'], { input: r.text, encoding: 'utf8' })
	assert.equal(check.error, undefined, 'promtool (Debian package prometheus) is needed')
	assert.equal(check.status, 0, check.stdout + check.stderr)
	assert.equal((check.stdout + check.stderr).trim(), '')

	const samples = new Map()
	for (const line of r.text.split('\n')) {
		if (!line || line.startsWith('#')) continue
		const space = line.lastIndexOf(' ')
		samples.set(line.slice(0, space), Number(line.slice(space + 1)))
	}
	const value = (series) => {
		assert.ok(samples.has(series), `${series} missing`)
		return samples.get(series)
	}
	for (const name of ['process_cpu_seconds_total', 'process_resident_memory_bytes', 'process_open_fds', 'process_max_fds'])
		assert.ok(value(name) > 0, name)
	const now = Date.now() / 1000
	assert.ok(Math.abs(value('process_start_time_seconds') - now) < 600)
	assert.ok([...samples.keys()].some((k) => /^velms_build_info\{version="\d+(\.\d+)+"\}$/.test(k)))
	// The simulator reports every few seconds: its last report is a moment ago, as a Unix time.
	const seen = value(`velms_station_last_seen_timestamp_seconds{serial="${serial}"}`)
	assert.ok(seen <= now + 1 && seen > now - 30, `last seen ${seen}, now ${now}`)
	assert.ok([...samples.keys()].some((k) => k.startsWith('velms_station_info{name=') && k.endsWith(`serial="${serial}"}`)))
	assert.equal(value(`velms_station_up{serial="${serial}"}`), 1)
	assert.ok(value('velms_reports_received_total') > 0)
	assert.ok(value('velms_receive_buffer_drops_total') >= 0)
	assert.ok(value('velms_api_requests_total{code="200",handler="/api/v1/stations",method="GET"}') >= 1)
	assert.ok(value('velms_api_request_duration_seconds_count{handler="/api/v1/stations",method="GET"}') >= 1)
})

// Follows the event stream until an event of `type` arrives: its data.
function nextEvent(type, ms = 20000) {
	return new Promise((resolve, reject) => {
		const options = {
			headers: { Authorization: `Bearer ${process.env.VELMS_READ_TOKEN}`, Accept: 'text/event-stream' },
			ca: secure ? fs.readFileSync(process.env.VELMS_API_CA) : undefined,
		}
		const req = (secure ? https : http).get(new URL('/api/v1/events', base), options, (res) => {
			let text = ''
			res.setEncoding('utf8')
			res.on('data', (c) => {
				text += c
				const m = new RegExp(`event: ${type.replace(/\./g, '\\.')}\\ndata: (.*)\\n`).exec(text)
				if (m) {
					clearTimeout(timer)
					req.destroy()
					resolve(JSON.parse(m[1]))
				}
			})
		})
		const timer = setTimeout(() => {
			req.destroy()
			reject(new Error(`no ${type} event within ${ms} ms`))
		}, ms)
		req.on('error', () => {})
	})
}

test('a recording is told by the id the API lists and serves, with its station, never a path', { skip, timeout: 60000 }, async () => {
	const serial = firstSerial()
	await until('the station', async () => (await api('GET', `/api/v1/stations/${serial}`)).status === 200)
	const station = (await api('GET', `/api/v1/stations/${serial}`)).json
	const opened = nextEvent('recording.file.opened')
	const closed = nextEvent('recording.file.closed', 40000)
	assert.equal((await api('PUT', '/api/v1/recording', { on: true })).status, 200)
	fs.appendFileSync(process.env.VELSIM_CMD, 'talk 0 1234 5 2\n')
	const o = await opened
	assert.match(o.id, /^\d+\.\d\.\d+\.\d+\.\d{14}$/)
	assert.equal(o.path, undefined)
	assert.equal(o.devId, station.devId)
	assert.equal(o.serial, serial)
	assert.equal(o.name, station.name)
	assert.ok((await api('GET', '/api/v1/recording')).json.openRecordings.includes(o.id))
	const c = await closed
	assert.equal(c.id, o.id)
	const now = Date.now()
	const window = `from=${encodeURIComponent(new Date(now - 3600e3).toISOString())}&to=${encodeURIComponent(new Date(now + 3600e3).toISOString())}`
	const listed = (await api('GET', `/api/v1/recordings?${window}`)).json.recordings.find((r) => r.id === o.id)
	assert.ok(listed, 'the event id is listed')
	assert.equal(listed.serial, serial)
	assert.equal(listed.name, station.name)
	const audio = await api('GET', `/api/v1/recordings/${encodeURIComponent(o.id)}/audio`, undefined, undefined, false)
	assert.equal(audio.status, 200)
	await api('PUT', '/api/v1/recording', { on: false })
})
