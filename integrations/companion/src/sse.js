// Server-Sent Events parsing, kept apart from the socket so that it can be fed any chunking.
// Bounded: a line longer than maxLine (a broken or hostile server) is an error, not a growing buffer.

export class SseParser {
	constructor(onEvent, { maxLine = 1 << 20 } = {}) {
		this.onEvent = onEvent
		this.maxLine = maxLine
		this.buffer = ''
		this.reset()
	}

	reset() {
		this.data = []
		this.type = ''
		this.id = undefined
	}

	// Feeds a decoded text chunk; returns false when the stream broke a bound.
	push(chunk) {
		this.buffer += chunk
		for (;;) {
			const nl = this.buffer.search(/\r\n|\r|\n/)
			if (nl < 0) break
			// A CR that ends the chunk may be the first half of a CRLF: wait for the next byte.
			if (nl === this.buffer.length - 1 && this.buffer[nl] === '\r') break
			const line = this.buffer.slice(0, nl)
			const skip = this.buffer.startsWith('\r\n', nl) ? 2 : 1
			this.buffer = this.buffer.slice(nl + skip)
			this.line(line)
		}
		return this.buffer.length <= this.maxLine
	}

	line(line) {
		if (line === '') {
			if (this.data.length > 0) {
				this.onEvent({ id: this.id, type: this.type || 'message', data: this.data.join('\n') })
			}
			this.reset()
			return
		}
		if (line.startsWith(':')) return // comment, used as keep-alive
		const colon = line.indexOf(':')
		const field = colon < 0 ? line : line.slice(0, colon)
		let value = colon < 0 ? '' : line.slice(colon + 1)
		if (value.startsWith(' ')) value = value.slice(1)
		if (field === 'data') this.data.push(value)
		else if (field === 'event') this.type = value
		else if (field === 'id' && !value.includes('\0')) this.id = value
		else if (field === 'retry' && /^\d+$/.test(value)) this.retry = Number(value)
	}
}
