// One connection to VelMs: checks that the server speaks this API version, loads the lists, follows the
// event stream and reports its state through the sinks it is given (the instance's updateStatus and log).
// Nothing here throws to its caller: every failure becomes a status and a log line.
import { VelmsClient, Failure } from './client.js'
import { EventStream } from './events.js'
import { SiteState } from './state.js'

export const Status = Object.freeze({
	Ok: 'ok',
	Connecting: 'connecting',
	ConnectionFailure: 'connection_failure',
	AuthenticationFailure: 'authentication_failure',
	BadConfig: 'bad_config',
	UnknownWarning: 'unknown_warning',
})

export function statusOf(error) {
	switch (error.kind) {
		case Failure.TokenRefused:
			return [Status.AuthenticationFailure, 'token refused']
		case Failure.VersionUnsupported:
			return [Status.BadConfig, 'API version not supported']
		case Failure.Forbidden:
			return [Status.UnknownWarning, 'the token may only read']
		case Failure.Unreachable:
			return [Status.ConnectionFailure, `unreachable (${error.message})`]
		default:
			return [Status.UnknownWarning, error.message]
	}
}

export function validateConfig(config) {
	if (!config || typeof config.host !== 'string' || !/^[A-Za-z0-9.\-:[\]]{1,253}$/.test(config.host))
		return 'host is missing or not a host name'
	const port = Number(config.port)
	if (!Number.isInteger(port) || port < 1 || port > 65535) return 'port must be 1 to 65535'
	if (typeof config.token !== 'string' || config.token.length === 0 || config.token.length > 512)
		return 'token is missing'
	return ''
}

export class Connection {
	constructor(config, { onStatus = () => {}, onLog = () => {}, onChanged = () => {}, streamOptions = {} } = {}) {
		this.onStatus = onStatus
		this.onLog = onLog
		this.onChanged = onChanged
		this.state = new SiteState()
		this.status = Status.Connecting
		const bad = validateConfig(config)
		if (bad) {
			this.client = null
			this.setStatus(Status.BadConfig, bad)
			return
		}
		this.client = new VelmsClient({
			host: config.host,
			port: Number(config.port),
			token: config.token,
			useHttps: !!config.https,
			ca: config.ca || undefined,
		})
		this.events = new EventStream(this.client, streamOptions)
		this.events.on('open', () => this.resync())
		this.events.on('event', (ev) => this.handleEvent(ev))
		this.events.on('failure', (e) => this.fail(e))
		this.events.on('warning', (w) => this.onLog('warn', w))
	}

	setStatus(status, message = null) {
		this.status = status
		this.onStatus(status, message)
	}

	fail(error) {
		const [status, message] = statusOf(error)
		this.onLog('error', `VelMs: ${message}`)
		this.setStatus(status, message)
	}

	report(message) {
		this.onLog('warn', message)
	}

	// Starts following the site; the first state arrives when the event stream opens (resync).
	async start() {
		if (!this.client) return
		this.setStatus(Status.Connecting)
		try {
			await this.client.system()
		} catch (e) {
			this.fail(e)
			if (e.kind === Failure.VersionUnsupported) return
		}
		this.events.start()
	}

	stop() {
		if (this.events) this.events.stop()
	}

	// Reloads every list; the event stream keeps the picture current afterwards.
	async resync() {
		try {
			const [stations, placements, terminals, recording, alarms] = await Promise.all([
				this.client.stations(),
				this.client.map(),
				this.client.terminals(),
				this.client.recording(),
				// A server without the alarm list answers 404: the module then keeps its own rule.
				this.client.alarms().catch((e) => {
					if (e.kind === Failure.Request && e.status === 404) return null
					throw e
				}),
			])
			this.state.load({ stations, placements, terminals, recording, alarms })
			this.setStatus(Status.Ok)
			this.onChanged(['stations', 'terminals', 'recording', 'lists'])
		} catch (e) {
			this.fail(e)
		}
	}

	handleEvent(ev) {
		const changed = this.state.apply(ev)
		if (changed.includes('resync')) {
			this.resync()
			return
		}
		if (changed.length) this.onChanged(changed)
	}

	changed(parts) {
		this.onChanged(parts)
	}

	// Runs one API call for an action; a failure is logged and shown, never thrown into the host.
	async call(fn) {
		try {
			const result = await fn()
			if (this.status !== Status.Ok) this.setStatus(Status.Ok)
			return result
		} catch (e) {
			this.fail(e)
			return undefined
		}
	}
}
