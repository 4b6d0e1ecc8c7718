// The API's event stream, kept open: after a drop it reconnects with Last-Event-ID so that the events in
// between are replayed by the server, with a back-off that grows to maxRetryMs and resets on success.
import { EventEmitter } from 'node:events'
import { ApiVersionPath, ApiError, Failure, toApiError } from './client.js'
import { SseParser } from './sse.js'

// The server sends a keep-alive comment every 15 s; twice that without a byte means the link is gone.
const SilenceLimitMs = 35000

export class EventStream extends EventEmitter {
	constructor(client, { minRetryMs = 250, maxRetryMs = 10000, silenceLimitMs = SilenceLimitMs } = {}) {
		super()
		this.client = client
		this.minRetryMs = minRetryMs
		this.maxRetryMs = maxRetryMs
		this.silenceLimitMs = silenceLimitMs
		this.retryMs = minRetryMs
		this.lastEventId = undefined
		this.running = false
		this.req = null
		this.timer = null
	}

	start() {
		if (this.running) return
		this.running = true
		this.connect()
	}

	stop() {
		this.running = false
		clearTimeout(this.timer)
		this.timer = null
		if (this.req) this.req.destroy()
		this.req = null
	}

	connect() {
		const headers = { Accept: 'text/event-stream' }
		if (this.lastEventId !== undefined) headers['Last-Event-ID'] = this.lastEventId
		const req = this.client
			.transport()
			.request(this.client.requestOptions('GET', `${ApiVersionPath}/events`, headers), (res) => this.opened(req, res))
		this.req = req
		req.on('error', (e) => this.dropped(req, toApiError(e)))
		req.setTimeout(this.silenceLimitMs, () => req.destroy(new ApiError(Failure.Unreachable, 'event stream silent')))
		req.end()
	}

	opened(req, res) {
		if (res.statusCode !== 200) {
			let text = ''
			res.setEncoding('utf8')
			res.on('data', (c) => {
				if (text.length < 65536) text += c
			})
			res.on('end', () => {
				let error
				try {
					this.client.interpret(res.statusCode, text, `${ApiVersionPath}/events`)
					error = new ApiError(Failure.Protocol, `event stream answered HTTP ${res.statusCode}`)
				} catch (e) {
					error = e
				}
				this.dropped(req, error)
			})
			return
		}
		this.retryMs = this.minRetryMs
		this.emit('open')
		const parser = new SseParser((ev) => {
			if (ev.id !== undefined) this.lastEventId = ev.id
			let data = null
			try {
				data = ev.data ? JSON.parse(ev.data) : null
			} catch {
				this.emit('warning', `event ${ev.type} without valid JSON ignored`)
				return
			}
			this.emit('event', { id: ev.id, type: ev.type, data })
		})
		res.setEncoding('utf8')
		res.on('data', (chunk) => {
			if (!parser.push(chunk)) req.destroy(new ApiError(Failure.Protocol, 'event line too long'))
		})
		res.on('end', () => this.dropped(req, new ApiError(Failure.Unreachable, 'event stream closed')))
		res.on('error', (e) => this.dropped(req, toApiError(e)))
	}

	dropped(req, error) {
		if (req !== this.req) return // an older connection's late news
		this.req = null
		req.destroy()
		if (!this.running) return
		this.emit('failure', error)
		// A refused token or an unknown version does not heal by itself quickly: retry at the slowest pace.
		const slow = error.kind === Failure.TokenRefused || error.kind === Failure.VersionUnsupported
		const delay = slow ? this.maxRetryMs : this.retryMs
		this.retryMs = Math.min(this.maxRetryMs, this.retryMs * 2)
		clearTimeout(this.timer)
		this.timer = setTimeout(() => {
			if (this.running) this.connect()
		}, delay)
	}
}
